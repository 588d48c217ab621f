"""The setups that the benchmarks of the testbed run: one table, read by end_to_end.py,
capacity.py and report.py.

Each setup says which console lines make it ({modules}: the folder of the modules), how the
empty datagrams that came in are counted (ARRIVALS), whether it remembers senders from
before the measured flood, and its targets. A console line that sets a variable is checked
once the lines have run: a module that lacks the variable stops the benchmark with a clear
error instead of measuring a setup without it.
"""
from dataclasses import dataclass

# How the empty datagrams that reached the server are counted (harness.arrivals):
#   engine       net_stats: what reached the engine, empty and with payload (a module that
#                reports 25 bytes for an empty datagram turns it into one with payload)
#   blocked      qln_status: quenchline's blocked total, which swallows them all
#   blocked+drops, engine+drops
#                as above, plus the socket's drop counter: the kernel filter drops most of
#                them before any receive, and its program lets a share through
#   nftables     the kernel anchor's rule counter: all of them are dropped before the socket
ARRIVALS = ("engine", "blocked", "blocked+drops", "engine+drops", "nftables")

QUENCHLINE = "plugin_load {modules}/quenchline"
MIREWATCH = "meta load {modules}/mirewatch_mm"


@dataclass(frozen=True)
class EndToEndTarget:
    """The highest ratio of the frame thread's CPU per datagram to the bare receive of the
    same repetition, by flood size; with over_anchor, also the highest excess over the kernel
    anchor's ratio in the same repetition."""
    at_most: dict
    over_anchor: float = None


@dataclass(frozen=True)
class Setup:
    name: str
    title: str
    lines: tuple
    arrivals: str
    remembers_senders: bool = False
    end_to_end: EndToEndTarget = None  # every setup runs end to end; None: without a target
    in_capacity: bool = False
    # Capacity: lossless at the most the senders offer, with the console answering in time.
    capacity_lossless_at_most: bool = False
    nftables: bool = False
    # Capacity's attack-mode row (capacity.py): connected clients playing under mixed floods,
    # instead of the ladder of empty datagrams; not run end to end.
    attack_row: bool = False

    @property
    def kernel_drops(self):
        """The kernel drops empty datagrams before any receive: costs are per datagram sent."""
        return self.arrivals in ("blocked+drops", "engine+drops", "nftables")


SIZES = (1, 2048, 100000, 1000000)
# The frame thread's share with a kernel filter: at most 0.02 of the bare receive in all,
# and within 0.005 of it above the kernel anchor.
SHIELD = EndToEndTarget({n: 0.02 for n in SIZES}, over_anchor=0.005)
MODULE = EndToEndTarget({n: 1.05 for n in SIZES})

SETUPS = (
    Setup("bare", "bare receive", (), "engine", in_capacity=True),
    Setup("quenchline", "quenchline", (QUENCHLINE,), "blocked", end_to_end=MODULE, in_capacity=True),
    Setup("quenchline_kernel", "quenchline, qln_kernel 1", (QUENCHLINE, "qln_kernel 1"), "blocked+drops",
          end_to_end=SHIELD, in_capacity=True, capacity_lossless_at_most=True),
    Setup("mirewatch_mm", "mirewatch_mm", (MIREWATCH,), "engine", remembers_senders=True,
          end_to_end=EndToEndTarget({1: 1.05, 2048: 1.05, 100000: 1.10, 1000000: 1.15}), in_capacity=True),
    Setup("mirewatch_kernel", "mirewatch_mm, mire_kernel 1", (MIREWATCH, "mire_kernel 1"), "engine+drops",
          remembers_senders=True, end_to_end=SHIELD, in_capacity=True, capacity_lossless_at_most=True),
    Setup("both", "both chained", (QUENCHLINE, MIREWATCH), "blocked", end_to_end=MODULE),
    Setup("kernel", "kernel anchor (nftables drop)", (), "nftables", in_capacity=True,
          capacity_lossless_at_most=True, nftables=True),
    Setup("quenchline_clients", "quenchline, qln_kernel 1, without attack mode", (QUENCHLINE, "qln_kernel 1"),
          "blocked+drops", attack_row=True),
    Setup("quenchline_attack", "quenchline, qln_kernel 1, qln_players 1 (attack mode)",
          (QUENCHLINE, "qln_kernel 1", "qln_players 1"), "blocked+drops", attack_row=True),
)
BY_NAME = {setup.name: setup for setup in SETUPS}
ANCHOR = BY_NAME["kernel"]


def chosen(names, capacity=False, attack=False):
    """The setups named in a comma-separated list that the part runs, in the table's order:
    all but the attack row's end to end, those with a capacity row in the capacity ladder, and
    with attack, those of the attack row."""
    wanted = [n for n in names.split(",") if n]
    unknown = [n for n in wanted if n not in BY_NAME]
    if unknown:
        raise SystemExit(f"unknown setup {', '.join(unknown)}: choose from {', '.join(BY_NAME)}")
    if attack:
        return [s for s in SETUPS if s.name in wanted and s.attack_row]
    return [s for s in SETUPS if s.name in wanted and not s.attack_row and (s.in_capacity or not capacity)]
