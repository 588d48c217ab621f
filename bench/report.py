#!/usr/bin/env python3
"""Turns the benchmark results into one table (Markdown, on standard output) and one
picture: cost per datagram against the number of known senders, on log axes."""
import argparse
import json
import os
import subprocess


def load_benchmarks(path):
    with open(path) as f:
        return {b["name"]: b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"}


def ns_per_datagram(bench):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[bench["time_unit"]]
    return bench["cpu_time"] * scale / bench.get("datagrams_per_iteration", 1)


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
        ("quenchline", "1", quenchline["BM_QuenchlineOneSender"], "0.02"),
        ("quenchline", "2048, random order", quenchline["BM_QuenchlineKnownSendersRandom/2048"], "0.03"),
        ("quenchline", "registry full, every sender new", quenchline["BM_QuenchlineRegistryFullNewSenders"], ""),
        ("quenchline", "qln_enable 0 (pass-through)", quenchline["BM_QuenchlinePassThrough"], ""),
    ]
    for n in (1, 1000, 100000, 1000000):
        target = {1: "0.02", 1000000: "0.15"}.get(n, "")
        rows.append(("mirewatch_mm", f"{n:,}, random order", mirewatch[f"BM_MirewatchKnownSendersRandom/{n}"], target))
    rows.append(("mirewatch_mm", "every sender new", mirewatch["BM_MirewatchNewSenders"], ""))
    for n in (1, 1000, 100000, 1000000):
        rows.append(("list walk (reference)", f"{n:,}, random order", reference[f"BM_ListWalkKnownSender/{n}"], ""))

    print("### In process: the module's own cost per datagram\n")
    print(f"One `recvfrom` that finds nothing waiting: **{empty_recv:.0f} ns**; one that reads a waiting "
          f"empty datagram: **{waiting_recv:.0f} ns** (same run).\n")
    print("| path | known senders | ns per datagram | ratio to an empty `recvfrom` | target | allocations |")
    print("|---|---|---:|---:|---:|---:|")
    for module, senders, bench, target in rows:
        cost = ns_per_datagram(bench)
        allocations = bench.get("allocations")
        allocations = "" if allocations is None else f"{allocations:.0f}"
        print(f"| {module} | {senders} | {cost:,.1f} | {cost / empty_recv:.4f} | {target} | {allocations} |")

    print("\n### Heap per recorded sender\n")
    print("| module | senders seen | senders recorded | heap bytes per sender | target |")
    print("|---|---:|---:|---:|---:|")
    for module, results, name in (("quenchline", quenchline, "BM_QuenchlineHeapPerSender"),
                                  ("mirewatch_mm", mirewatch, "BM_MirewatchHeapPerSender")):
        for n in (2048, 1000000):
            bench = results[f"{name}/{n}/iterations:1"]
            print(f"| {module} | {n:,} | {bench['recorded_senders']:,.0f} | {bench['heap_bytes_per_sender']:.1f} | 64 |")

    print("\n### End to end: the frame thread's CPU time per received datagram on the testbed\n")
    print(f"Median of {len(end_to_end['samples']) // (4 * len({s['sources'] for s in end_to_end['samples']}))} "
          f"interleaved repetitions, [min–max] in brackets, ratio to the bare receive of the same run; "
          f"target at most 1.05.\n")
    print("| flood sources | bare receive | quenchline | mirewatch_mm | both chained | datagrams lost |")
    print("|---:|---:|---:|---:|---:|---:|")
    by_size = {}
    for entry in end_to_end["summary"]:
        by_size.setdefault(entry["sources"], {})[entry["config"]] = entry
    for sources, configs in sorted(by_size.items()):
        cells = []
        for config in ("bare", "quenchline", "mirewatch_mm", "both"):
            e = configs[config]
            ratio = "" if config == "bare" else f" (×{e['ratio_to_bare']:.3f})"
            cells.append(f"{e['median_ns']:,.0f} ns{ratio} [{e['min_ns']:,.0f}–{e['max_ns']:,.0f}]")
        lost = sum(e["lost"] for e in configs.values())
        print(f"| {sources:,} | " + " | ".join(cells) + f" | {lost} |")
    print(f"\nMachine: {end_to_end['cores']} cores.")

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
     "{data}" using 1:3 with linespoints lw 2 pt 5 title "mirewatch_mm" noenhanced, \\
     "{data}" using 1:4 with linespoints lw 2 pt 9 title "list walk from the front (reference)", \\
     {empty_recv} with lines lw 2 dt 2 title "bare recvfrom, nothing waiting", \\
     {waiting_recv} with lines lw 2 dt 3 title "bare recvfrom of a waiting empty datagram"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
