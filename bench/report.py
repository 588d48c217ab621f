#!/usr/bin/env python3
"""Turns the benchmark results into one table (Markdown, on standard output) and one
picture: cost per datagram against the number of known senders, on log axes. Every row
with a target says whether it met it, and by how much it missed."""
import argparse
import json
import os
import statistics
import subprocess

import capacity

# End to end: the highest ratio to the bare receive of the same repetition, by path and size.
END_TO_END_TARGETS = {
    ("quenchline", 1): 1.05, ("quenchline", 2048): 1.05, ("quenchline", 100000): 1.05,
    ("mirewatch_mm", 1): 1.05, ("mirewatch_mm", 2048): 1.05, ("mirewatch_mm", 100000): 1.10,
    ("both", 1): 1.05, ("both", 2048): 1.05, ("both", 100000): 1.05,
    ("quenchline_kernel", 1): 0.02, ("quenchline_kernel", 2048): 0.02, ("quenchline_kernel", 100000): 0.02,
}
CONFIG_NAMES = {"bare": "bare receive", "quenchline": "quenchline", "quenchline_kernel": "quenchline, qln_kernel 1",
                "mirewatch_mm": "mirewatch_mm",
                "both": "both chained", "kernel": "kernel anchor (nftables drop)"}


def load_benchmarks(path):
    with open(path) as f:
        return {b["name"]: b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"}


def ns_per_datagram(bench):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[bench["time_unit"]]
    return bench["cpu_time"] * scale / bench.get("datagrams_per_iteration", 1)


def verdict(value, target, unit=""):
    """'met' or 'MISSED by ...' for a figure that must stay at or under its target."""
    if target is None:
        return ""
    if value <= target:
        return "met"
    return f"**MISSED** by {value - target:,.3f}{unit} ({(value / target - 1) * 100:.0f} % over)"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--results", required=True, help="folder with the JSON results")
    parser.add_argument("--picture", required=True)
    args = parser.parse_args()

    reference = load_benchmarks(os.path.join(args.results, "reference.json"))
    quenchline = load_benchmarks(os.path.join(args.results, "quenchline.json"))
    mirewatch = load_benchmarks(os.path.join(args.results, "mirewatch.json"))
    with open(os.path.join(args.results, "end_to_end.json")) as f:
        end_to_end = json.load(f)

    empty_recv = ns_per_datagram(reference["BM_BareReceiveNothingWaiting"])
    waiting_recv = ns_per_datagram(reference["BM_BareReceiveWaitingEmpty"])

    rows = [
        ("quenchline", "1", quenchline["BM_QuenchlineOneSender"], 0.02),
        ("quenchline", "2048, random order", quenchline["BM_QuenchlineKnownSendersRandom/2048"], 0.03),
        ("quenchline", "registry full, every sender new", quenchline["BM_QuenchlineRegistryFullNewSenders"], None),
        ("quenchline", "qln_enable 0 (pass-through)", quenchline["BM_QuenchlinePassThrough"], None),
    ]
    for n in (1, 1000, 100000, 1000000):
        target = {1: 0.02, 1000000: 0.15}.get(n)
        rows.append(("mirewatch_mm", f"{n:,}, random order", mirewatch[f"BM_MirewatchKnownSendersRandom/{n}"], target))
    rows.append(("mirewatch_mm", "every sender new", mirewatch["BM_MirewatchNewSenders"], None))
    rows.append(("mirewatch_mm", "the end-to-end flood's order: 100,000 sources in rotation, 200,000 datagrams, "
                 "from an empty list", mirewatch["BM_MirewatchFloodOrder/100000/200000"], None))
    for n in (1, 1000, 100000, 1000000):
        rows.append(("list walk (reference)", f"{n:,}, random order", reference[f"BM_ListWalkKnownSender/{n}"], None))

    print("### In process: the module's own cost per datagram\n")
    print(f"One `recvfrom` that finds nothing waiting: **{empty_recv:.0f} ns**; one that reads a waiting "
          f"empty datagram: **{waiting_recv:.0f} ns** (same run). Targets are the highest ratio to an "
          f"empty `recvfrom`.\n")
    print("| path | known senders | ns per datagram | ratio to an empty `recvfrom` | target | met | allocations |")
    print("|---|---|---:|---:|---:|---|---:|")
    for module, senders, bench, target in rows:
        cost = ns_per_datagram(bench)
        allocations = bench.get("allocations")
        allocations = "" if allocations is None else f"{allocations:.0f}"
        ratio = cost / empty_recv
        shown_target = "none" if target is None else f"{target}"
        print(f"| {module} | {senders} | {cost:,.1f} | {ratio:.4f} | {shown_target} | {verdict(ratio, target)} "
              f"| {allocations} |")

    longest = mirewatch["BM_MirewatchLongestReceiveUpToTheCap/iterations:3"]
    print("\n### mirewatch_mm growing up to its cap\n")
    print("A flood of new senders from an empty list to 1,310,720 senders, a quarter past the cap of "
          "1,048,576, three times.\n")
    print("| figure | value | target | met |")
    print("|---|---:|---:|---|")
    longest_us = longest["longest_growing_receive_ns"] / 1000
    p999_us = longest["p999_growing_receive_ns"] / 1000
    print(f"| receives that grew a table | {longest['growing_receives']:,.0f} | none | |")
    print(f"| 99.9th percentile of those receives, wall clock | {p999_us:,.1f} µs | 50 µs "
          f"| {verdict(p999_us, 50, ' µs')} |")
    print(f"| longest of those receives, wall clock (an interrupt or the scheduler may lengthen it) "
          f"| {longest_us:,.1f} µs | 50 µs | {verdict(longest_us, 50, ' µs')} |")
    print(f"| most records re-placed by one receive | {longest['most_records_moved']:,.0f} | none | |")
    print(f"| senders recorded | {longest['recorded_senders']:,.0f} | 1,048,576 | "
          f"{'met' if longest['recorded_senders'] == 1048576 else '**MISSED**'} |")

    print("\n### Heap per recorded sender\n")
    print("mirewatch_mm's figures include the list object itself (its 1024 table heads and chunk pointers).\n")
    print("| module | senders seen | senders recorded | heap bytes per sender | heap in all | target | met |")
    print("|---|---:|---:|---:|---:|---:|---|")
    heap_rows = [("quenchline", quenchline, "BM_QuenchlineHeapPerSender", n) for n in (2048, 1000000)]
    heap_rows += [("mirewatch_mm", mirewatch, "BM_MirewatchHeapPerSender", n) for n in (2048, 1000000, 3000000)]
    for module, results, name, n in heap_rows:
        bench = results[f"{name}/{n}/iterations:1"]
        per = bench["heap_bytes_per_sender"]
        total = bench.get("heap_bytes", per * bench["recorded_senders"])
        checks = [verdict(per, 64.0, " bytes")]
        target = "64 per sender"
        if module == "mirewatch_mm" and n > 1048576:
            target += ", 64 MiB in all"
            checks.append(verdict(total / 2**20, 64.0, " MiB"))
        met = "met" if all(c == "met" for c in checks) else "; ".join(c for c in checks if c != "met")
        print(f"| {module} | {n:,} | {bench['recorded_senders']:,.0f} | {per:.1f} | {total / 2**20:,.2f} MiB "
              f"| {target} | {met} |")

    repetitions = end_to_end.get("repetitions")
    print("\n### End to end: the frame thread's CPU time per received datagram on the testbed\n")
    print(f"{repetitions} interleaved repetitions. Each cell: the median ns per datagram, then the median of the "
          f"ratios to the bare receive of the same repetition, with the lowest and highest of those ratios "
          f"in brackets. The target applies to the median ratio.")
    if end_to_end.get("kernel_anchor"):
        print("The kernel anchor is the bare testbed behind an nftables rule that drops the empty datagrams "
              "before any receive (per datagram sent; its ratio is to the bare receive).")
    print()
    configs = ["bare", "quenchline", "quenchline_kernel", "mirewatch_mm", "both"] + \
        (["kernel"] if end_to_end.get("kernel_anchor") else [])
    print("| flood sources | path | ns per datagram [min–max] | ratio to bare [min–max] | target | met | datagrams lost |")
    print("|---:|---|---:|---:|---:|---|---:|")
    by_size = {}
    for entry in end_to_end["summary"]:
        by_size.setdefault(entry["sources"], {})[entry["config"]] = entry
    misses = []
    for sources, entries in sorted(by_size.items()):
        for config in configs:
            e = entries[config]
            target = END_TO_END_TARGETS.get((config, sources))
            ratio = "" if config == "bare" else \
                f"×{e['ratio_to_bare']:.3f} [{e['min_ratio']:.3f}–{e['max_ratio']:.3f}]"
            met = verdict(e["ratio_to_bare"], target)
            if met.startswith("**"):
                misses.append(f"{CONFIG_NAMES[config]} at {sources:,} sources (×{e['ratio_to_bare']:.3f} "
                              f"against ×{target})")
            lost = "" if config == "kernel" else f"{e['lost']}"
            print(f"| {sources:,} | {CONFIG_NAMES[config]} | {e['median_ns']:,.0f} ns "
                  f"[{e['min_ns']:,.0f}–{e['max_ns']:,.0f}] | {ratio} | {'none' if target is None else target} | {met} "
                  f"| {lost} |")
    loads = [s["load"] for s in end_to_end["samples"] if "load" in s]
    load_text = ""
    if loads:
        load_text = (f" Load average (1 min) during the end-to-end runs: median {statistics.median(loads):.1f}, "
                     f"from {min(loads):.1f} to {max(loads):.1f}.")
    print(f"\nMachine: {end_to_end['cores']} cores.{load_text}")
    print("\nEnd-to-end targets missed: " + ("none." if not misses else "; ".join(misses) + "."))

    # The picture.
    data = os.path.join(args.results, "cost_per_datagram.dat")
    with open(data, "w") as f:
        f.write("# senders quenchline mirewatch_mm list_walk\n")
        for n in (1, 1000, 2048, 100000, 1000000):
            q = {1: quenchline["BM_QuenchlineOneSender"],
                 2048: quenchline["BM_QuenchlineKnownSendersRandom/2048"]}.get(n)
            m = mirewatch.get(f"BM_MirewatchKnownSendersRandom/{n}")
            w = reference.get(f"BM_ListWalkKnownSender/{n}")
            cell = lambda b: f"{ns_per_datagram(b):.3f}" if b else "?"
            f.write(f"{n} {cell(q)} {cell(m)} {cell(w)}\n")
    script = f"""
set terminal pngcairo size 900,560 font "sans,11"
set output "{args.picture}"
set title "Cost per empty datagram against the number of known senders"
set xlabel "known senders (log)"
set ylabel "CPU time per datagram, ns (log)"
set logscale xy
set grid
set key top left
set datafile missing "?"
set xrange [0.7:2e6]
plot "{data}" using 1:2 with linespoints lw 2 pt 7 title "quenchline (capped at 2048 records)", \\
     "{data}" using 1:3 with linespoints lw 2 pt 5 title "mirewatch_mm (capped at 1,048,576 records)" noenhanced, \\
     "{data}" using 1:4 with linespoints lw 2 pt 9 title "list walk from the front (reference)", \\
     {empty_recv} with lines lw 2 dt 2 title "bare recvfrom, nothing waiting", \\
     {waiting_recv} with lines lw 2 dt 3 title "bare recvfrom of a waiting empty datagram", \\
     {0.15 * empty_recv} with lines lw 1 dt 4 title "mirewatch_mm's target at 1,000,000: 0.15 of an empty recvfrom" noenhanced
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)

    with open(os.path.join(args.results, "capacity.json")) as f:
        capacity.report(json.load(f), os.path.join(args.results, "capacity.png"))


if __name__ == "__main__":
    main()
