#!/usr/bin/env python3
"""End-to-end cost per datagram on the stand-in server with real UDP on loopback.

The same bounded flood of empty datagrams is received by the engine's bare receive, by
quenchline, by mirewatch_mm and by both chained, interleaved, several repetitions. The
figure is the frame thread's CPU time inside the receive loop (testbed's net_stats) per
datagram, and its ratio to the bare receive of the same repetition and flood size.

A flood size above what one flood can send from (262,144 sources) is first made known to
the list: floods from that many senders, one datagram each, go before the measured flood,
which then comes from the first 250,000 of them.

With --kernel-anchor (root, nft, and a network namespace of the benchmark's own, which
--own-namespace makes) one more case runs: the bare testbed behind an nftables rule on
prerouting at raw priority that drops 8-byte UDP datagrams (no payload) to its port. On
loopback the kernel runs that drop in the sender's context, so the server's figure is its
idle frame loop per datagram sent; the flood's own CPU time per datagram is kept beside it.
Prints one JSON object.

The helpers (own_network_namespace, choose_cores, Testbed, flood_command, run_flood) are for
other benchmarks of the testbed too.
"""
import argparse
import contextlib
import ctypes
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CONFIGS = {
    "bare": [],
    "kernel": [],
    "quenchline": ["plugin_load {modules}/quenchline"],
    "quenchline_kernel": ["plugin_load {modules}/quenchline", "qln_kernel 1"],
    "mirewatch_mm": ["meta load {modules}/mirewatch_mm"],
    "both": ["plugin_load {modules}/quenchline", "meta load {modules}/mirewatch_mm"],
}
# Only mirewatch_mm's list keeps what came before the measured flood.
REMEMBERS_SENDERS = {"mirewatch_mm"}
FLOOD_SOURCES_AT_MOST = 250000
CLONE_NEWNET = 0x40000000


def own_network_namespace():
    """Moves this process (and what it starts) into a new network namespace with loopback up,
    so that floods and firewall rules touch no one else. Needs root."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWNET)")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def busy_fractions(seconds=0.5):
    """Each core's busy share over a short look at /proc/stat."""
    def snapshot():
        cores = {}
        with open("/proc/stat") as f:
            for line in f:
                fields = line.split()
                if fields[0].startswith("cpu") and fields[0][3:].isdigit():
                    ticks = [int(t) for t in fields[1:]]
                    cores[int(fields[0][3:])] = (sum(ticks) - ticks[3] - ticks[4], sum(ticks))
        return cores
    before = snapshot()
    time.sleep(seconds)
    after = snapshot()
    return {core: (after[core][0] - before[core][0]) / max(1, after[core][1] - before[core][1])
            for core in after if core in before}


def choose_cores(option, wanted=2):
    """The cores for the receiver and the flood, or None to let the system place them.
    "free": of the cores this process may use, the highest ones that were idle (under a fifth
    busy) over a short look, else the least busy; "system": none; else a list "14,15"."""
    if option == "system":
        return None
    if option != "free":
        cores = [int(c) for c in option.split(",")]
        if len(cores) != wanted:
            raise ValueError(f"--cores needs {wanted} cores, or free, or system")
        return cores
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < wanted or shutil.which("taskset") is None:
        return None
    busy = busy_fractions()
    idle = [c for c in allowed if busy.get(c, 1.0) < 0.2]
    if len(idle) >= wanted:
        return sorted(idle)[-wanted:]
    return sorted(sorted(allowed, key=lambda c: busy.get(c, 1.0))[:wanted])


def pinned(argv, core):
    """Runs argv on one core, or where the system places it when core is None."""
    return argv if core is None else ["taskset", "-c", str(core)] + argv


class Testbed:
    """One testbed process driven through its console."""

    def __init__(self, binary, game, core=None):
        self.process = subprocess.Popen(
            pinned([binary, "-game", game, "-port", "0"], core), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.markers = 0
        banner = ""
        match = None
        while match is None:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("testbed did not say its port: " + banner)
            banner += line
            match = re.search(r"listening on UDP 127\.0\.0\.1:(\d+)", line)
        self.port = int(match.group(1))

    def run(self, *lines):
        self.markers += 1
        marker = f"@@bench-{self.markers}@@"
        self.process.stdin.write("\n".join(lines + (f"echo {marker}",)) + "\n")
        self.process.stdin.flush()
        output = []
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("testbed stopped: " + "".join(output))
            if line.strip() == marker:
                return "".join(output)
            output.append(line)
        raise RuntimeError("testbed did not answer")

    def load(self, lines, modules):
        """Runs a setup's console lines, with {modules} the modules' folder; stops at a refusal."""
        for line in lines:
            output = self.run(line.format(modules=modules))
            if "refused" in output or "cannot" in output or "error" in output.lower():
                raise RuntimeError(output)

    def quit(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
            self.process.wait(timeout=20)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.process.kill()


@contextlib.contextmanager
def testbed_in_new_game(args, prefix, nftables):
    """A testbed in a game folder of its own, with nftables behind the rule that
    drop_empty_datagrams makes; afterwards it quits, the folder goes, and so does the rule."""
    game = tempfile.mkdtemp(prefix=prefix)
    try:
        testbed = Testbed(args.testbed, game, args.receiver_core)
        try:
            if nftables:
                drop_empty_datagrams(testbed.port)
            yield testbed
        finally:
            testbed.quit()
            if nftables:
                subprocess.run(["nft", "delete", "table", "inet", NFT_TABLE], check=False)
    finally:
        shutil.rmtree(game, ignore_errors=True)


def draw_picture(picture, title, xlabel, ylabel, rest):
    """A PNG through gnuplot in the look every benchmark picture shares; rest holds the axes'
    own settings and the plot command."""
    script = f"""
set terminal pngcairo size 900,560 font "sans,11"
set output "{picture}"
set title "{title}"
set xlabel "{xlabel}"
set ylabel "{ylabel}"
set grid
set key top left
{rest}"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def source_address(index):
    """Flood source number index (from 0), counting up from 127.1.0.1 as the flood does."""
    address = 0x7F010001 + index
    return ".".join(str(address >> shift & 0xFF) for shift in (24, 16, 8, 0))


def flood_command(flood, port, sources, count, core=None, rate=0, first=0, seconds=120):
    """The command line of one bounded flood of empty datagrams to 127.0.0.1:port from
    `sources` senders counted up from source number `first`, to start as a caller likes."""
    return pinned([flood, "--port", str(port), "--sources", str(sources), "--first", source_address(first), "--count",
                   str(count), "--rate", str(rate), "--seconds", str(seconds), "--quiet"], core)


def run_flood(flood, port, sources, count, core=None, rate=0, first=0):
    """Runs that flood to its end. Returns its CPU time (user and system) in ns."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    flood_run = subprocess.run(flood_command(flood, port, sources, count, core, rate, first), capture_output=True,
                               text=True, timeout=180)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if flood_run.returncode != 0:
        raise RuntimeError("flood failed: " + flood_run.stdout + flood_run.stderr)
    return ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1e9


NFT_TABLE = "mirewatch_bench"


def drop_empty_datagrams(port):
    """The kernel anchor's rule, as the README gives it: UDP datagrams of 8 bytes (the header
    alone) to the port, dropped on prerouting at raw priority, before connection tracking."""
    rules = (f"table inet {NFT_TABLE} {{\n chain prerouting {{\n type filter hook prerouting priority raw; "
             f"policy accept;\n udp dport {port} udp length 8 counter drop\n }}\n}}\n")
    subprocess.run(["nft", "-f", "-"], input=rules, text=True, check=True)


def dropped_by_kernel():
    listing = subprocess.run(["nft", "list", "table", "inet", NFT_TABLE], capture_output=True, text=True,
                             check=True).stdout
    return int(re.search(r"counter packets (\d+)", listing).group(1))


def received(testbed, config):
    """Empty datagrams that came through the receive slot, as the top of the chain saw them;
    for the kernel anchor, those the rule dropped."""
    if config == "kernel":
        return dropped_by_kernel()
    if config in ("quenchline", "quenchline_kernel", "both"):
        blocked = int(re.search(r"Blocked (-?\d+) packets total", testbed.run("qln_status")).group(1))
        if config != "quenchline_kernel":
            return blocked
        # The sampled ones in the plugin's total, the rest in the socket's drop counter.
        return blocked + int(re.search(r"socket drops (\d+)", testbed.run("net_stats")).group(1))
    stats = testbed.run("net_stats")
    match = re.search(r"(\d+) empty, (\d+) with payload", stats)
    return int(match.group(1)) + int(match.group(2))


def wait_for(testbed, config, count):
    got = 0
    for _ in range(200):
        got = received(testbed, config)
        if got >= count:
            break
        testbed.run("wait 20")
    return got


def make_known(args, testbed, config, senders):
    """Floods from `senders` senders, one datagram each, so that the list knows them all."""
    for first in range(0, senders, FLOOD_SOURCES_AT_MOST):
        run_flood(args.flood, testbed.port, min(FLOOD_SOURCES_AT_MOST, senders - first),
                  min(FLOOD_SOURCES_AT_MOST, senders - first), args.flood_core, first=first)
    wait_for(testbed, config, senders)


def measure(args, config, sources):
    with testbed_in_new_game(args, "bench-game-", config == "kernel") as testbed:
        testbed.load(CONFIGS[config], args.modules)
        if sources > FLOOD_SOURCES_AT_MOST and config in REMEMBERS_SENDERS:
            make_known(args, testbed, config, sources)
        count = args.count
        testbed.run("net_stats reset")
        flood_ns = run_flood(args.flood, testbed.port, min(sources, FLOOD_SOURCES_AT_MOST), count,
                             args.flood_core, args.rate)
        got = wait_for(testbed, config, count)
        stats = testbed.run("net_stats")
        cpu_us = int(re.search(r"receive CPU (\d+) us", stats).group(1))
        per = count if config in ("kernel", "quenchline_kernel") else max(got, 1)
        return {"config": config, "sources": sources, "sent": count, "received": got,
                "cpu_ns_per_datagram": cpu_us * 1000.0 / per, "flood_cpu_ns_per_datagram": flood_ns / count}


def spread(values):
    """The median and the 10th and 90th percentiles (interpolated between repetitions)."""
    if len(values) == 1:
        return values[0], values[0], values[0]
    deciles = statistics.quantiles(values, n=10, method="inclusive")
    return statistics.median(values), deciles[0], deciles[-1]


def summarise(samples, sizes, configs):
    """Per cell: ns per datagram and the ratio to the bare receive of the same repetition,
    each as median with p10 and p90."""
    summary = []
    for sources in sizes:
        of_size = [s for s in samples if s["sources"] == sources]
        bare = {s["repetition"]: s["cpu_ns_per_datagram"] for s in of_size if s["config"] == "bare"}
        for config in configs:
            mine = [s for s in of_size if s["config"] == config]
            ns = spread([s["cpu_ns_per_datagram"] for s in mine])
            ratio = spread([s["cpu_ns_per_datagram"] / bare[s["repetition"]] for s in mine])
            flood = spread([s["flood_cpu_ns_per_datagram"] for s in mine])
            summary.append({"config": config, "sources": sources, "median_ns": ns[0], "p10_ns": ns[1],
                            "p90_ns": ns[2], "ratio_to_bare": ratio[0], "p10_ratio": ratio[1], "p90_ratio": ratio[2],
                            "flood_median_ns": flood[0], "lost": sum(s["sent"] - s["received"] for s in mine)})
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--testbed", required=True)
    parser.add_argument("--flood", required=True)
    parser.add_argument("--modules", required=True, help="folder with quenchline and mirewatch_mm")
    parser.add_argument("--sources", default="1,2048,100000,1000000")
    parser.add_argument("--count", type=int, default=200000, help="datagrams per flood")
    parser.add_argument("--rate", type=int, default=0, help="flood rate, 0 for as fast as it can")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--configs", default="bare,quenchline,quenchline_kernel,mirewatch_mm,both",
                        help="which of " + ", ".join(c for c in CONFIGS if c != "kernel"))
    parser.add_argument("--cores", default="free",
                        help="receiver and flood cores: free (the highest idle ones), system, or two numbers a,b")
    parser.add_argument("--own-namespace", action="store_true", help="run in a new network namespace (root)")
    parser.add_argument("--kernel-anchor", action="store_true", help="add the nftables case (see above)")
    args = parser.parse_args()
    args.modules = os.path.abspath(args.modules)
    if args.own_namespace:
        own_network_namespace()
    configs = args.configs.split(",") + (["kernel"] if args.kernel_anchor else [])
    cores = choose_cores(args.cores)
    args.receiver_core, args.flood_core = cores if cores else (None, None)
    # Other work on the machine moves the figures; the cores and load averages go with them.
    load_at_start = os.getloadavg()
    print(f"end-to-end: receiver on core {args.receiver_core}, flood on core {args.flood_core} "
          f"(None: the system places it); load average {load_at_start[0]:.2f} {load_at_start[1]:.2f} "
          f"{load_at_start[2]:.2f}", file=sys.stderr)

    samples = []
    sizes = [int(s) for s in args.sources.split(",")]
    for repetition in range(args.repetitions):
        for sources in sizes:
            # Interleaved, and in a rotating order, so that drift of the machine is shared.
            order = configs[repetition % len(configs):] + configs[:repetition % len(configs)]
            for config in order:
                sample = measure(args, config, sources)
                sample["repetition"] = repetition
                sample["load"] = os.getloadavg()[0]
                samples.append(sample)
                print(f"end-to-end: {config:>12} {sources:>7} sources: "
                      f"{sample['cpu_ns_per_datagram']:8.1f} ns CPU per datagram "
                      f"({sample['received']}/{sample['sent']} received)", file=sys.stderr)
    load_at_end = os.getloadavg()
    print(f"end-to-end: load average at the end {load_at_end[0]:.2f} {load_at_end[1]:.2f} {load_at_end[2]:.2f}",
          file=sys.stderr)
    json.dump({"samples": samples, "summary": summarise(samples, sizes, configs), "cores": os.cpu_count(),
               "receiver_core": args.receiver_core, "flood_core": args.flood_core, "repetitions": args.repetitions,
               "load_at_start": load_at_start, "load_at_end": load_at_end, "kernel_anchor": args.kernel_anchor},
              sys.stdout, indent=1)


if __name__ == "__main__":
    main()
