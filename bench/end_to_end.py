#!/usr/bin/env python3
"""End-to-end cost per datagram on the stand-in server with real UDP on loopback.

The same bounded flood of empty datagrams is received by each setup of bench/setups.py
(the engine's bare receive, each module, each module's kernel mode, both chained),
interleaved, several repetitions. The figure is the frame thread's CPU time inside the
receive loop (testbed's net_stats) per datagram, and its ratio to the bare receive of the
same repetition and flood size. Where the kernel drops empty datagrams before any receive,
the figure is per datagram sent.

A flood size above what one flood can send from (262,144 sources) is first made known to a
setup that remembers senders: floods from that many senders, one datagram each, go before
the measured flood, which then comes from the first 250,000 of them.

With --kernel-anchor (root, nft, and a network namespace of the benchmark's own, which
--own-namespace makes) the anchor runs too: the bare testbed behind an nftables rule on
prerouting at raw priority that drops 8-byte UDP datagrams (no payload) to its port. On
loopback the kernel runs that drop in the sender's context, so the server's figure is its
idle frame loop per datagram sent; the flood's own CPU time per datagram is kept beside it.
Prints one JSON object.
"""
import argparse
import json
import os
import re
import sys

import harness
import setups


def make_known(args, testbed, setup, senders):
    """Floods from `senders` senders, one datagram each, so that the list knows them all."""
    for first in range(0, senders, harness.FLOOD_SOURCES_AT_MOST):
        part = min(harness.FLOOD_SOURCES_AT_MOST, senders - first)
        harness.run_flood(args.flood, testbed.port, part, part, args.flood_core, first=first)
    harness.wait_for_arrivals(testbed, setup, senders)


def measure(args, setup, sources):
    with harness.testbed_in_new_game(args, "bench-game-", setup) as testbed:
        if sources > harness.FLOOD_SOURCES_AT_MOST and setup.remembers_senders:
            make_known(args, testbed, setup, sources)
        count = args.count
        testbed.run("net_stats reset")
        drops_before = 0 if setup.nftables else harness.socket_drops(testbed.run("net_stats"))
        flood_ns = harness.run_flood(args.flood, testbed.port, min(sources, harness.FLOOD_SOURCES_AT_MOST), count,
                                     args.flood_core, args.rate)
        got = harness.wait_for_arrivals(testbed, setup, count + drops_before) - drops_before
        stats = testbed.run("net_stats")
        cpu_us = int(re.search(r"receive CPU (\d+) us", stats).group(1))
        per = count if setup.kernel_drops else max(got, 1)
        return {"config": setup.name, "sources": sources, "sent": count, "received": got,
                "cpu_ns_per_datagram": cpu_us * 1000.0 / per, "flood_cpu_ns_per_datagram": flood_ns / count}


def ratios(samples, name, sources):
    """A setup's figures at a flood size as ratios to the bare receive of the same repetition."""
    bare = {s["repetition"]: s["cpu_ns_per_datagram"] for s in samples
            if s["sources"] == sources and s["config"] == "bare"}
    return [s["cpu_ns_per_datagram"] / bare[s["repetition"]] for s in samples
            if s["sources"] == sources and s["config"] == name]


def over_anchor(samples, name, sources):
    """A kernel mode's ratios less the kernel anchor's of the same repetition; empty where the
    anchor did not run."""
    anchor = dict(zip((s["repetition"] for s in samples if s["sources"] == sources and
                       s["config"] == setups.ANCHOR.name), ratios(samples, setups.ANCHOR.name, sources)))
    mine = [s["repetition"] for s in samples if s["sources"] == sources and s["config"] == name]
    if not anchor:
        return []
    return [ratio - anchor[repetition] for ratio, repetition in zip(ratios(samples, name, sources), mine)]


def summarise(samples, sizes, names):
    """Per cell: ns per datagram and the ratio to the bare receive of the same repetition,
    each as median with p10 and p90; where the kernel anchor ran, a kernel mode's excess over
    the anchor's ratio of the same repetition too."""
    summary = []
    for sources in sizes:
        for name in names:
            mine = [s for s in samples if s["sources"] == sources and s["config"] == name]
            ns = harness.spread([s["cpu_ns_per_datagram"] for s in mine])
            ratio = harness.spread(ratios(samples, name, sources))
            flood = harness.spread([s["flood_cpu_ns_per_datagram"] for s in mine])
            cell = {"config": name, "sources": sources, "median_ns": ns[0], "p10_ns": ns[1], "p90_ns": ns[2],
                    "ratio_to_bare": ratio[0], "p10_ratio": ratio[1], "p90_ratio": ratio[2],
                    "flood_median_ns": flood[0], "lost": sum(max(0, s["sent"] - s["received"]) for s in mine)}
            setup = setups.BY_NAME[name]
            excess = over_anchor(samples, name, sources) if setup.kernel_drops and not setup.nftables else []
            if excess:
                over = harness.spread(excess)
                cell.update({"over_anchor": over[0], "p10_over_anchor": over[1], "p90_over_anchor": over[2]})
            summary.append(cell)
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--testbed", required=True)
    parser.add_argument("--flood", required=True)
    parser.add_argument("--modules", required=True, help="folder with quenchline and mirewatch_mm")
    parser.add_argument("--build", help="the build tree, to name its architecture, compiler and flags")
    parser.add_argument("--sources", default=",".join(str(n) for n in setups.SIZES))
    parser.add_argument("--count", type=int, default=200000, help="datagrams per flood")
    parser.add_argument("--rate", type=int, default=0, help="flood rate, 0 for as fast as it can")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--setups", default=",".join(s.name for s in setups.SETUPS if not s.nftables),
                        help="which setups of bench/setups.py (the anchor comes with --kernel-anchor)")
    parser.add_argument("--cores", default="free",
                        help="receiver and flood cores: free (the highest idle ones), system, or two numbers a,b")
    parser.add_argument("--own-namespace", action="store_true", help="run in a new network namespace (root)")
    parser.add_argument("--kernel-anchor", action="store_true", help="add the nftables case (see above)")
    parser.add_argument("--check", action="store_true", help="only make each setup once, and stop at one that fails")
    args = parser.parse_args()
    args.modules = os.path.abspath(args.modules)
    if args.own_namespace:
        harness.own_network_namespace()
    names = args.setups + ("," + setups.ANCHOR.name if args.kernel_anchor else "")
    chosen = setups.chosen(names)
    if chosen[0].name != "bare":
        raise SystemExit("the bare receive is every ratio's denominator: --setups must name bare")
    cores = harness.choose_cores(args.cores)
    args.receiver_core, args.flood_core = cores if cores else (None, None)
    sizes = [int(s) for s in args.sources.split(",")]
    harness.check_setups(args, chosen)
    if args.check:
        return
    # Other work on the machine moves the figures; the cores and load averages go with them.
    load_at_start = harness.load_average()
    print(f"end-to-end: receiver on core {args.receiver_core}, flood on core {args.flood_core} "
          f"(None: the system places it); load average {load_at_start}", file=sys.stderr)

    samples = []
    for repetition in range(args.repetitions):
        for sources in sizes:
            # Interleaved, and in a rotating order, so that drift of the machine is shared.
            shift = repetition % len(chosen)
            for setup in chosen[shift:] + chosen[:shift]:
                sample = measure(args, setup, sources)
                sample["repetition"] = repetition
                sample["load"] = os.getloadavg()[0]
                samples.append(sample)
                print(f"end-to-end: {setup.name:>17} {sources:>7} sources: "
                      f"{sample['cpu_ns_per_datagram']:8.1f} ns CPU per datagram "
                      f"({sample['received']}/{sample['sent']} received)", file=sys.stderr)
    load_at_end = harness.load_average()
    print(f"end-to-end: load average at the end {load_at_end}", file=sys.stderr)
    json.dump({"samples": samples, "summary": summarise(samples, sizes, [s.name for s in chosen]),
               "cores": os.cpu_count(), "receiver_core": args.receiver_core, "flood_core": args.flood_core,
               "repetitions": args.repetitions, "load_at_start": load_at_start, "load_at_end": load_at_end,
               "kernel_anchor": args.kernel_anchor, "count": args.count,
               "build": harness.describe_build(args.build) if args.build else None},
              sys.stdout, indent=1)


if __name__ == "__main__":
    main()
