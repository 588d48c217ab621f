#!/usr/bin/env python3
"""End-to-end cost per datagram on the stand-in server with real UDP on loopback.

The same bounded flood of empty datagrams is received by the engine's bare receive, by
quenchline, by mirewatch_mm and by both chained, interleaved, several repetitions. The
figure is the frame thread's CPU time inside the receive loop (testbed's net_stats) per
datagram, and its ratio to the bare receive of the same repetition and flood size.

With --kernel-anchor (root, nft, and a network namespace of the benchmark's own, which
scripts/bench.sh makes with unshare -n) one more case runs: the bare testbed behind an
nftables rule that drops 8-byte UDP datagrams (no payload) to its port, so the kernel drops
them before any receive; its figure is per datagram sent. Prints one JSON object.
"""
import argparse
import json
import os
import re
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


def pinned(argv, core):
    """Runs argv on one core where the machine has several: the receiver and the flood then
    never share a core, which takes most of the scheduler's noise out of the figures."""
    if core is None or shutil.which("taskset") is None:
        return argv
    return ["taskset", "-c", str(core)] + argv


RECEIVER_CORE, FLOOD_CORE = (0, 1) if (os.cpu_count() or 1) >= 2 else (None, None)


class Testbed:
    """One testbed process driven through its console."""

    def __init__(self, binary, game):
        self.process = subprocess.Popen(
            pinned([binary, "-game", game, "-port", "0"], RECEIVER_CORE), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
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

    def quit(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
            self.process.wait(timeout=20)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.process.kill()


NFT_TABLE = "mirewatch_bench"


def drop_empty_datagrams(port):
    """The kernel anchor's rule: UDP datagrams of 8 bytes (the header alone) to the port."""
    rules = (f"table inet {NFT_TABLE} {{\n chain input {{\n type filter hook input priority 0; policy accept;\n"
             f" udp dport {port} udp length 8 counter drop\n }}\n}}\n")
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
    if config == "quenchline_kernel":
        # The sampled ones in the plugin's total, the rest in the socket's drop counter.
        total = int(re.search(r"Blocked (-?\d+) packets total", testbed.run("qln_status")).group(1))
        return total + int(re.search(r"socket drops (\d+)", testbed.run("net_stats")).group(1))
    if config in ("quenchline", "both"):
        match = re.search(r"Blocked (-?\d+) packets total", testbed.run("qln_status"))
        return int(match.group(1))
    stats = testbed.run("net_stats")
    match = re.search(r"(\d+) empty, (\d+) with payload", stats)
    return int(match.group(1)) + int(match.group(2))


def measure(args, config, sources):
    game = tempfile.mkdtemp(prefix="bench-game-")
    try:
        testbed = Testbed(args.testbed, game)
        try:
            for line in CONFIGS[config]:
                output = testbed.run(line.format(modules=args.modules))
                if "refused" in output or "cannot" in output or "error" in output.lower():
                    raise RuntimeError(output)
            count = args.count
            if config == "kernel":
                drop_empty_datagrams(testbed.port)
            # Every sender is first seen once; the rest are known senders.
            testbed.run("net_stats reset")
            flood = subprocess.run(
                pinned([args.flood, "--port", str(testbed.port), "--sources", str(sources), "--count", str(count),
                        "--rate", str(args.rate), "--seconds", "120", "--quiet"], FLOOD_CORE),
                capture_output=True, text=True, timeout=180)
            if flood.returncode != 0:
                raise RuntimeError("flood failed: " + flood.stdout + flood.stderr)
            got = 0
            for _ in range(200):
                got = received(testbed, config)
                if got >= count:
                    break
                testbed.run("wait 20")
            stats = testbed.run("net_stats")
            cpu_us = int(re.search(r"receive CPU (\d+) us", stats).group(1))
            per = count if config in ("kernel", "quenchline_kernel") else max(got, 1)
            return {"config": config, "sources": sources, "sent": count, "received": got,
                    "cpu_ns_per_datagram": cpu_us * 1000.0 / per}
        finally:
            testbed.quit()
            if config == "kernel":
                subprocess.run(["nft", "delete", "table", "inet", NFT_TABLE], check=False)
    finally:
        shutil.rmtree(game, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--testbed", required=True)
    parser.add_argument("--flood", required=True)
    parser.add_argument("--modules", required=True, help="folder with quenchline and mirewatch_mm")
    parser.add_argument("--sources", default="1,2048,100000")
    parser.add_argument("--count", type=int, default=200000, help="datagrams per flood")
    parser.add_argument("--rate", type=int, default=0, help="flood rate, 0 for as fast as it can")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--configs", default="bare,quenchline,quenchline_kernel,mirewatch_mm,both",
                        help="which of " + ", ".join(c for c in CONFIGS if c != "kernel"))
    parser.add_argument("--kernel-anchor", action="store_true", help="add the nftables case (see above)")
    args = parser.parse_args()
    args.modules = os.path.abspath(args.modules)
    configs = args.configs.split(",") + (["kernel"] if args.kernel_anchor else [])
    # Other work on the machine moves the figures; the load averages go with them.
    load_at_start = os.getloadavg()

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

    # Each ratio divides one repetition's figure by the bare receive's of that repetition.
    summary = []
    for sources in sizes:
        of_size = [s for s in samples if s["sources"] == sources]
        bare = {s["repetition"]: s["cpu_ns_per_datagram"] for s in of_size if s["config"] == "bare"}
        for config in configs:
            mine = [s for s in of_size if s["config"] == config]
            values = [s["cpu_ns_per_datagram"] for s in mine]
            ratios = [s["cpu_ns_per_datagram"] / bare[s["repetition"]] for s in mine]
            summary.append({"config": config, "sources": sources, "median_ns": statistics.median(values),
                            "min_ns": min(values), "max_ns": max(values),
                            "ratio_to_bare": statistics.median(ratios), "min_ratio": min(ratios),
                            "max_ratio": max(ratios), "lost": sum(s["sent"] - s["received"] for s in mine)})
    json.dump({"samples": samples, "summary": summary, "cores": os.cpu_count(), "repetitions": args.repetitions,
               "load_at_start": load_at_start, "load_at_end": os.getloadavg(),
               "kernel_anchor": args.kernel_anchor}, sys.stdout, indent=1)


if __name__ == "__main__":
    main()
