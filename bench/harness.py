"""What the benchmarks of the testbed share: a network namespace and cores of their own, the
testbed driven through its console in a game folder of its own, a setup's console lines
(bench/setups.py) and the count of what came in, the flood's command line, the kernel
anchor's nftables rule, the spread of repeated figures, the build that was measured, and
the look of the pictures."""
import contextlib
import ctypes
import os
import re
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

CLONE_NEWNET = 0x40000000
# The kernel anchor's table, named for the benchmark so that no one else's rules are touched.
NFT_TABLE = "bench_kernel_anchor"
# The flood sends from at most this many sources at once (its limit is 262,144).
FLOOD_SOURCES_AT_MOST = 250000
# Datagrams per system call in the floods of the benchmarks (flood --batch): a sixth or so
# off each datagram's cost to the sender on this machine, so that fewer senders reach a rate.
FLOOD_BATCH = 64


def own_network_namespace():
    """Moves this process (and what it starts) into a new network namespace with loopback up,
    so that floods and firewall rules touch no one else. Needs root."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWNET)")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def load_average():
    return tuple(round(v, 2) for v in os.getloadavg())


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
    """The cores for the receiver and the floods, or None to let the system place them.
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

    def load(self, setup, modules):
        """Runs a setup's console lines, with {modules} the modules' folder. Stops at a refusal,
        and at a variable that the loaded modules lack or that did not take the value."""
        for line in setup.lines:
            output = self.run(line.format(modules=modules))
            if re.search(r"refused|cannot|error|Unknown command", output, re.IGNORECASE):
                raise RuntimeError(f"setup {setup.name}: \"{line}\" gave: {output.strip()}")
        for line in setup.lines:
            name, _, value = line.partition(" ")
            if name in ("plugin_load", "meta"):
                continue
            shown = self.run(name)
            # A line the module prints meanwhile (the shield's confirmation) may come first.
            if not re.search(rf'^"{re.escape(name)}" = "{re.escape(value)}"', shown, re.MULTILINE):
                raise RuntimeError(f"setup {setup.name} needs the console variable {name} at {value}, and the "
                                   f"modules of this build do not have it so: \"{name}\" gave "
                                   f"\"{shown.strip()}\". Leave the setup out (--setups; BENCH_SETUPS in make "
                                   f"bench) or build modules that have it.")

    def quit(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
            self.process.wait(timeout=20)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.process.kill()


@contextlib.contextmanager
def testbed_in_new_game(args, prefix, setup):
    """A testbed in a game folder of its own with a setup's lines run, behind the kernel
    anchor's rule when the setup is the anchor; afterwards it quits, the folder goes, and so
    does the rule."""
    game = tempfile.mkdtemp(prefix=prefix)
    try:
        testbed = Testbed(args.testbed, game, args.receiver_core)
        try:
            if setup.nftables:
                drop_empty_datagrams(testbed.port)
            testbed.load(setup, args.modules)
            yield testbed
        finally:
            testbed.quit()
            if setup.nftables:
                subprocess.run(["nft", "delete", "table", "inet", NFT_TABLE], check=False)
    finally:
        shutil.rmtree(game, ignore_errors=True)


def check_setups(args, chosen):
    """Makes each setup once, so that one that cannot be made (a module that lacks a variable)
    stops the benchmark with its reason before any figure."""
    for setup in chosen:
        try:
            with testbed_in_new_game(args, "bench-check-", setup):
                pass
        except RuntimeError as error:
            raise SystemExit(f"bench: {error}") from None


def drop_empty_datagrams(port):
    """The kernel anchor's rule, as the README gives it: UDP datagrams of 8 bytes (the header
    alone) to the port, dropped on prerouting at raw priority, before connection tracking."""
    rules = (f"table inet {NFT_TABLE} {{\n chain prerouting {{\n type filter hook prerouting priority raw; "
             f"policy accept;\n udp dport {port} udp length 8 counter drop\n }}\n}}\n")
    subprocess.run(["nft", "-f", "-"], input=rules, text=True, check=True)


def dropped_by_kernel_anchor():
    listing = subprocess.run(["nft", "list", "table", "inet", NFT_TABLE], capture_output=True, text=True,
                             check=True).stdout
    return int(re.search(r"counter packets (\d+)", listing).group(1))


def socket_drops(stats):
    return int(re.search(r"socket drops (\d+)", stats).group(1))


def udp_counters():
    """This network namespace's UDP counters (/proc/net/snmp) by name. InDatagrams counts the
    datagrams that programs read from their sockets, RcvbufErrors those that found a socket's
    buffer full (a kernel filter's drops are not among them); in the benchmark's own namespace
    only the testbed's socket receives, so they are its own, whether its console answers or
    not."""
    with open("/proc/net/snmp") as f:
        names, values = [line.split()[1:] for line in f if line.startswith("Udp:")]
    return dict(zip(names, (int(v) for v in values)))


def reached_engine(stats):
    match = re.search(r"(\d+) empty, (\d+) with payload", stats)
    return int(match.group(1)) + int(match.group(2))


def blocked_by_quenchline(testbed):
    return int(re.search(r"Blocked (-?\d+) packets total", testbed.run("qln_status")).group(1))


def arrivals(testbed, setup, sent):
    """The empty datagrams that came in, counted as the setup says (setups.ARRIVALS). Where
    the kernel drops most of them, the sum of those dropped and those let through is capped at
    the count sent: a module that weights what it lets through estimates the rest again."""
    if setup.arrivals == "nftables":
        return dropped_by_kernel_anchor()
    stats = testbed.run("net_stats")
    if setup.arrivals == "engine":
        return reached_engine(stats)
    if setup.arrivals == "blocked":
        return blocked_by_quenchline(testbed)
    seen = blocked_by_quenchline(testbed) if setup.arrivals == "blocked+drops" else reached_engine(stats)
    return min(sent, seen + socket_drops(stats))


def clients_line(stats):
    """net_stats's clients line: how many are connected, and the datagrams from them that
    reached the engine."""
    match = re.search(r"clients: (\d+) connected, (\d+) datagrams from them reached the engine", stats)
    return int(match.group(1)), int(match.group(2))


def wait_for_arrivals(testbed, setup, count):
    """Waits (up to 4 s) until count empty datagrams came in; returns how many did."""
    got = 0
    for _ in range(200):
        got = arrivals(testbed, setup, count)
        if got >= count:
            break
        testbed.run("wait 20")
    return got


def source_address(index):
    """Flood source number index (from 0), counting up from 127.1.0.1 as the flood does."""
    address = 0x7F010001 + index
    return ".".join(str(address >> shift & 0xFF) for shift in (24, 16, 8, 0))


def flood_command(flood, port, sources, count, core=None, rate=0, first=0, seconds=120, batch=FLOOD_BATCH):
    """The command line of one bounded flood of empty datagrams to 127.0.0.1:port from
    `sources` senders counted up from source number `first`, to start as a caller likes."""
    return pinned([flood, "--port", str(port), "--sources", str(sources), "--first", source_address(first), "--count",
                   str(count), "--rate", str(rate), "--seconds", str(seconds), "--batch", str(batch), "--quiet"], core)


def run_flood(flood, port, sources, count, core=None, rate=0, first=0):
    """Runs that flood to its end. Returns its CPU time (user and system) in ns."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    flood_run = subprocess.run(flood_command(flood, port, sources, count, core, rate, first), capture_output=True,
                               text=True, timeout=180)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if flood_run.returncode != 0:
        raise RuntimeError("flood failed: " + flood_run.stdout + flood_run.stderr)
    return ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1e9


def spread(values):
    """The median and the 10th and 90th percentiles (interpolated between repetitions)."""
    if len(values) == 1:
        return values[0], values[0], values[0]
    deciles = statistics.quantiles(values, n=10, method="inclusive")
    return statistics.median(values), deciles[0], deciles[-1]


def describe_build(tree):
    """The architecture, compiler and flags of a build tree, as the modules were compiled."""
    with open(os.path.join(tree, "CMakeCache.txt")) as f:
        cache = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith(("//", "#")))
    compiler = cache.get("CMAKE_CXX_COMPILER:FILEPATH") or cache.get("CMAKE_CXX_COMPILER:UNINITIALIZED", "c++")
    version = subprocess.run([compiler, "--version"], capture_output=True, text=True).stdout.splitlines()
    flags = ""
    with open(os.path.join(tree, "build.ninja")) as f:
        in_module = False
        for line in f:
            if line.startswith("build ") and "count_receive.cpp.o:" in line:
                in_module = True
            elif in_module and line.strip().startswith("FLAGS = "):
                flags = line.strip()[len("FLAGS = "):]
                break
    flags = flags.replace(os.path.abspath(os.path.join(tree, "..", "..")) + "/", "")
    arch = "i686 (32-bit)" if "-m32" in flags.split() else os.uname().machine
    return {"arch": arch, "compiler": version[0] if version else compiler, "flags": flags,
            "build_type": cache.get("CMAKE_BUILD_TYPE:STRING", "")}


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
