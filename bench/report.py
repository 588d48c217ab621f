#!/usr/bin/env python3
"""Turns the benchmark results into tables (Markdown, on standard output) and one picture:
cost per datagram against the number of known senders, on log axes. With --readme, the
tables also replace those in the README between its two bench markers, so that the README
shows one run's figures, with its date, commit and load.

Every figure with a target is a median over rounds or repetitions with its spread (10th to
90th percentile); bench/verdicts.py says how it is judged. The last line counts the verdicts.

Each table is one function of (results, verdicts) in SECTIONS; another benchmark adds its
table there."""
import argparse
import contextlib
import datetime
import glob
import io
import json
import os
import statistics
import subprocess

import capacity
import end_to_end
import setups
from harness import draw_picture, spread
from verdicts import Verdicts

# In process: the highest ratio to the same round's receive of a waiting empty datagram.
IN_PROCESS_TARGETS = {"BM_QuenchlineOneSender": 0.02, "BM_QuenchlineKnownSendersRandom/2048": 0.03,
                      "BM_MirewatchKnownSendersRandom/1": 0.02, "BM_MirewatchKnownSendersRandom/1000000": 0.15}

def build_text(build):
    """The architecture, compiler and flags of the build a table measured."""
    return f"{build['arch']}, {build['compiler']}, `{build['flags']}`"


def build_line(build):
    return "" if not build else f"Build: {build_text(build)}."


def load_rounds(folder, bench):
    """Per benchmark name, its entries of every round (one per round), and the context."""
    rounds = {}
    context = {}
    for path in sorted(glob.glob(os.path.join(folder, f"{bench}-[0-9]*.json"))):
        with open(path) as f:
            data = json.load(f)
        context = data["context"]
        for b in data["benchmarks"]:
            if b.get("run_type", "iteration") == "iteration":
                rounds.setdefault(b["name"], []).append(b)
    return rounds, context


def ns_per_datagram(bench):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[bench["time_unit"]]
    return bench["cpu_time"] * scale / bench.get("datagrams_per_iteration", 1)


class Results:
    def __init__(self, folder):
        self.folder = folder
        self.reference, context = load_rounds(folder, "reference")
        self.quenchline, _ = load_rounds(folder, "quenchline")
        self.mirewatch, _ = load_rounds(folder, "mirewatch")
        self.tsc_per_ns = float(context.get("tsc_per_ns", "0"))
        self.waiting = [ns_per_datagram(b) for b in self.reference["BM_BareReceiveWaitingEmpty"]]
        self.nothing = [ns_per_datagram(b) for b in self.reference["BM_BareReceiveNothingWaiting"]]
        with open(os.path.join(folder, "end_to_end.json")) as f:
            self.end_to_end = json.load(f)
        with open(os.path.join(folder, "in_process.json")) as f:
            self.in_process = json.load(f)
        # The same programs built for x86_64, run in the same rounds: the second column.
        second = os.path.join(folder, "x86_64")
        self.second = {bench: load_rounds(second, bench)[0] for bench in ("reference", "quenchline", "mirewatch")}
        self.second_waiting = [ns_per_datagram(b)
                               for b in self.second["reference"].get("BM_BareReceiveWaitingEmpty", [])]

    def second_cell(self, bench, name):
        """The x86_64 build's ns per datagram and ratio to its own waiting receive, or blank."""
        entries = self.second[bench].get(name)
        if not entries or not self.second_waiting:
            return ""
        costs = [ns_per_datagram(b) for b in entries]
        ns = spread(costs)
        ratio = statistics.median(c / w for c, w in zip(costs, self.second_waiting))
        return f"{ns[0]:,.1f} [{ns[1]:,.1f}–{ns[2]:,.1f}], {ratio:.4f}"

    def once(self, bench, name):
        with open(os.path.join(self.folder, f"{bench}-once.json")) as f:
            return next(b for b in json.load(f)["benchmarks"] if b["name"] == name)

    def cycles(self, ns):
        return ns * self.tsc_per_ns


def in_process_table(results, verdicts):
    r = results
    waiting, nothing = statistics.median(r.waiting), statistics.median(r.nothing)
    rounds = len(r.waiting)
    print("#### In process: the module's own cost per datagram\n")
    print(build_line(r.in_process.get("build")))
    load = r.in_process
    print(f"On core {load['core']}; load average (1 min) {load['load_at_start'][0]:.1f} at the start, "
          f"{load['load_at_end'][0]:.1f} at the end. The last column: the same programs built for x86_64 "
          f"({build_text(load['second_build'])}), run in the same rounds, in ns with the ratio "
          f"to that build's own waiting receive; it carries no verdict, as x86_64 is not what ships.\n")
    print(f"{rounds} rounds; each figure is the median of its rounds, the spread (p10–p90) in brackets. One "
          f"`recvfrom` that reads a waiting empty datagram: **{waiting:.0f} ns** ({r.cycles(waiting):,.0f} cycles); "
          f"one that finds nothing waiting: **{nothing:.0f} ns**. The time-stamp counter runs at "
          f"{r.tsc_per_ns:.3f} cycles per ns. Targets are the highest ratio to the waiting datagram's receive of "
          f"the same round.\n")
    print("| path | known senders | ns per datagram | cycles | ratio to a waiting empty datagram's `recvfrom` "
          "| target | verdict | ratio to an empty `recvfrom` | allocations | x86_64: ns, ratio |")
    print("|---|---|---:|---:|---:|---:|---|---:|---:|---:|")
    rows = [("quenchline", "1", "quenchline", "BM_QuenchlineOneSender"),
            ("quenchline", "2048, random order", "quenchline", "BM_QuenchlineKnownSendersRandom/2048"),
            ("quenchline", "registry full, every sender new", "quenchline", "BM_QuenchlineRegistryFullNewSenders"),
            ("quenchline", "qln_enable 0 (pass-through)", "quenchline", "BM_QuenchlinePassThrough")]
    rows += [("mirewatch_mm", f"{n:,}, random order", "mirewatch", f"BM_MirewatchKnownSendersRandom/{n}")
             for n in (1, 1000, 100000, 1000000)]
    rows += [("mirewatch_mm", "every sender new", "mirewatch", "BM_MirewatchNewSenders"),
             ("mirewatch_mm", "the end-to-end flood's order: 100,000 sources in rotation, 200,000 datagrams, "
              "from an empty list", "mirewatch", "BM_MirewatchFloodOrder/100000/200000")]
    rows += [("list walk (reference)", f"{n:,}, random order", "reference", f"BM_ListWalkKnownSender/{n}")
             for n in (1, 1000, 100000, 1000000)]
    for module, senders, bench, name in rows:
        entries = getattr(r, bench)[name]
        costs = [ns_per_datagram(b) for b in entries]
        ns = spread(costs)
        ratio = spread([c / w for c, w in zip(costs, r.waiting)])
        second = statistics.median([c / e for c, e in zip(costs, r.nothing)])
        target = IN_PROCESS_TARGETS.get(name)
        verdict = verdicts.judge([c / w for c, w in zip(costs, r.waiting)], target, f"in process: {module} at {senders}")
        allocations = entries[0].get("allocations")
        print(f"| {module} | {senders} | {ns[0]:,.1f} [{ns[1]:,.1f}–{ns[2]:,.1f}] | {r.cycles(ns[0]):,.0f} "
              f"| {ratio[0]:.4f} [{ratio[1]:.4f}–{ratio[2]:.4f}] | {'none' if target is None else target} "
              f"| {verdict} | {second:.4f} | {'' if allocations is None else f'{allocations:.0f}'} "
              f"| {r.second_cell(bench, name)} |")

    # mire_top's pass over a full list, beside the same reads without the top-100 heap.
    top = [b["real_time"] for b in r.mirewatch.get("BM_MirewatchTopOfList/1000000", [])]
    walk = [b["real_time"] for b in r.mirewatch.get("BM_MirewatchWalkList/1000000", [])]
    if top and walk:
        took, ratio = spread(top), spread([t / w for t, w in zip(top, walk)])
        print(f"\n`mire_top` over a list of 1,000,000 senders: {took[0]:,.1f} ms [{took[1]:,.1f}–{took[2]:,.1f}] a "
              f"pass, ×{ratio[0]:.2f} [{ratio[1]:.2f}–{ratio[2]:.2f}] of the same walk over the records without "
              f"choosing the top 100.")

    alone = r.mirewatch["BM_RealReceiveAlone"]
    in_alone = statistics.median(b["cycles_in_receive"] for b in alone)
    print("\nWith a real receive between calls: each datagram is first received on loopback (a waiting empty "
          "datagram), then counted. The first figure is what each call spent outside the system call, less the "
          "same for the receive alone, in time-stamp counter cycles: the module's own work, cache misses after "
          "the kernel's receive included. The last column is the time inside the system call, where the module's "
          f"memory traffic could slow the kernel: {in_alone:,.0f} cycles for the receive alone.\n")
    print("| path | known senders | cycles beside the receive | ns | ratio to a waiting empty datagram's `recvfrom` "
          "| cycles inside the receive |")
    print("|---|---|---:|---:|---:|---:|")
    for n in (1, 100000, 1000000):
        entries = r.mirewatch[f"BM_MirewatchKnownSendersRealReceive/{n}"]
        cycles = spread([b["cycles_beside_receive"] - a["cycles_beside_receive"] for b, a in zip(entries, alone)])
        inside = spread([b["cycles_in_receive"] for b in entries])
        ns = cycles[0] / r.tsc_per_ns
        print(f"| mirewatch_mm | {n:,}, random order | {cycles[0]:,.0f} [{cycles[1]:,.0f}–{cycles[2]:,.0f}] "
              f"| {ns:,.1f} | {ns / waiting:.4f} | {inside[0]:,.0f} [{inside[1]:,.0f}–{inside[2]:,.0f}] |")


def growth_table(results, verdicts):
    longest = results.once("mirewatch", "BM_MirewatchLongestReceiveUpToTheCap/iterations:3")
    print("\n#### mirewatch_mm growing up to its cap\n")
    print("A flood of new senders from an empty list to 1,310,720 senders, a quarter past the cap of "
          "1,048,576, three times. The percentile is over all the receives that grew a table; its spread, the "
          "lowest and highest of the three passes' own.\n")
    print("| figure | value | target | verdict |")
    print("|---|---:|---:|---|")
    longest_us = longest["longest_growing_receive_ns"] / 1000
    p999_us = longest["p999_growing_receive_ns"] / 1000
    print(f"| receives that grew a table | {longest['growing_receives']:,.0f} | none | |")
    low_us = longest["p999_lowest_pass_ns"] / 1000
    high_us = longest["p999_highest_pass_ns"] / 1000
    print(f"| 99.9th percentile of those receives, wall clock | {p999_us:,.1f} µs [{low_us:,.1f}–{high_us:,.1f}] "
          f"| 50 µs | {verdicts.judge([low_us, p999_us, high_us], 50, 'growth: 99.9th percentile')} |")
    print(f"| longest of those receives, wall clock (an interrupt or the scheduler may lengthen it) "
          f"| {longest_us:,.1f} µs | none | |")
    print(f"| most records re-placed by one receive | {longest['most_records_moved']:,.0f} | 768 | "
          f"{verdicts.judge_value(longest['most_records_moved'] <= 768, 'growth: moves')} |")
    recorded = longest["recorded_senders"]
    print(f"| senders recorded | {recorded:,.0f} | 1,048,576 | "
          f"{verdicts.judge_value(recorded == 1048576, 'growth: cap')} |")


def heap_table(results, verdicts):
    print("\n#### Heap per recorded sender\n")
    print("mirewatch_mm's figures include the list object itself (its 1024 table heads and chunk pointers).\n")
    print("| module | senders seen | senders recorded | heap bytes per sender | heap in all | target | verdict |")
    print("|---|---:|---:|---:|---:|---:|---|")
    rows = [("quenchline", "quenchline", "BM_QuenchlineHeapPerSender", n) for n in (2048, 1000000)]
    rows += [("mirewatch_mm", "mirewatch", "BM_MirewatchHeapPerSender", n) for n in (2048, 1000000, 3000000)]
    for module, bench, name, n in rows:
        entry = results.once(bench, f"{name}/{n}/iterations:1")
        per = entry["heap_bytes_per_sender"]
        total = entry.get("heap_bytes", per * entry["recorded_senders"])
        verdict = verdicts.judge_value(per <= 64.0, f"heap: {module} at {n:,}")
        target = "64 per sender"
        if module == "mirewatch_mm" and n > 1048576:
            target += ", 64 MiB in all"
            verdict += "; " + verdicts.judge_value(total / 2**20 <= 64.0, "heap: mirewatch_mm in all")
        print(f"| {module} | {n:,} | {entry['recorded_senders']:,.0f} | {per:.1f} | {total / 2**20:,.2f} MiB "
              f"| {target} | {verdict} |")


def end_to_end_table(results, verdicts):
    e2e = results.end_to_end
    print("\n#### End to end: the frame thread's CPU time per datagram on the testbed\n")
    print(build_line(e2e.get("build")))
    print(f"{e2e['repetitions']} interleaved repetitions of a flood of {e2e.get('count', 200000):,} empty datagrams. "
          f"Each cell: the median ns per datagram received (per datagram sent where the kernel drops them before "
          f"any receive), then the median of the ratios to the bare receive of the same repetition, each with its "
          f"spread (p10–p90) in brackets. At 1,000,000 sources a setup that remembers senders first learns "
          f"1,000,000 of them and the measured flood comes from 250,000 of them.")
    if e2e.get("kernel_anchor"):
        print("The kernel anchor is the bare testbed behind the README's nftables rule (prerouting, raw priority). "
              "On loopback the kernel drops in the sender's context, so its figure is the server's idle frame loop "
              "per datagram sent; the flood's own CPU time per datagram is the last column. A kernel mode's "
              "target is twofold: at most its ratio in all, and at most its excess over the anchor's ratio of the "
              "same repetition (\"over the anchor\").")
    print()
    print("| flood sources | path | ns per datagram | ratio to bare | target | verdict | over the anchor | target "
          "| verdict | datagrams lost | flood CPU per datagram |")
    print("|---:|---|---:|---:|---:|---|---:|---:|---|---:|---:|")
    by_size = {}
    for entry in e2e["summary"]:
        by_size.setdefault(entry["sources"], {})[entry["config"]] = entry
    for sources, entries in sorted(by_size.items()):
        for setup in setups.SETUPS:
            if setup.name not in entries:
                continue
            e = entries[setup.name]
            goal = setup.end_to_end
            target = goal.at_most.get(sources) if goal else None
            what = f"end to end: {setup.title} at {sources:,} sources"
            ratio = "" if setup.name == "bare" else \
                f"×{e['ratio_to_bare']:.3f} [{e['p10_ratio']:.3f}–{e['p90_ratio']:.3f}]"
            verdict = verdicts.judge(end_to_end.ratios(e2e["samples"], setup.name, sources), target, what)
            over, over_target, over_verdict = "", "", ""
            if goal and goal.over_anchor is not None and "over_anchor" in e:
                over = f"×{e['over_anchor']:+.4f} [{e['p10_over_anchor']:+.4f}–{e['p90_over_anchor']:+.4f}]"
                over_target = goal.over_anchor
                over_verdict = verdicts.judge(end_to_end.over_anchor(e2e["samples"], setup.name, sources),
                                              goal.over_anchor, what + ", over the anchor")
            lost = "" if setup.nftables else f"{e['lost']}"
            print(f"| {sources:,} | {setup.title} | {e['median_ns']:,.0f} ns "
                  f"[{e['p10_ns']:,.0f}–{e['p90_ns']:,.0f}] | {ratio} | {'none' if target is None else target} "
                  f"| {verdict} | {over} | {over_target} | {over_verdict} | {lost} | {e['flood_median_ns']:,.0f} ns |")
    loads = [s["load"] for s in e2e["samples"] if "load" in s]
    start, end = e2e["load_at_start"], e2e["load_at_end"]
    print(f"\nMachine: {e2e['cores']} cores; receiver on core {e2e.get('receiver_core')}, flood on core "
          f"{e2e.get('flood_core')} (None: placed by the system). Load average (1 min): {start[0]:.1f} at the start, "
          f"{end[0]:.1f} at the end, median {statistics.median(loads):.1f} ({min(loads):.1f}–{max(loads):.1f}) "
          f"during the runs.")


def capacity_table(results, verdicts):
    """bench/capacity.py's tables, and its picture beside the results."""
    with open(os.path.join(results.folder, "capacity.json")) as f:
        capacity.report(json.load(f), os.path.join(results.folder, "capacity.png"), verdicts)


SECTIONS = [in_process_table, growth_table, heap_table, end_to_end_table, capacity_table]


def draw(results, picture):
    r = results
    data = os.path.join(r.folder, "cost_per_datagram.dat")
    median_ns = lambda rounds, name: statistics.median(ns_per_datagram(b) for b in rounds[name]) \
        if name in rounds else None
    with open(data, "w") as f:
        f.write("# senders quenchline mirewatch_mm list_walk\n")
        for n in (1, 1000, 2048, 100000, 1000000):
            q = {1: median_ns(r.quenchline, "BM_QuenchlineOneSender"),
                 2048: median_ns(r.quenchline, "BM_QuenchlineKnownSendersRandom/2048")}.get(n)
            m = median_ns(r.mirewatch, f"BM_MirewatchKnownSendersRandom/{n}")
            w = median_ns(r.reference, f"BM_ListWalkKnownSender/{n}")
            cell = lambda v: "?" if v is None else f"{v:.3f}"
            f.write(f"{n} {cell(q)} {cell(m)} {cell(w)}\n")
    waiting, nothing = statistics.median(r.waiting), statistics.median(r.nothing)
    draw_picture(picture, "Cost per empty datagram against the number of known senders", "known senders (log)",
                 "CPU time per datagram, ns (log)", f"""
set logscale xy
set datafile missing "?"
set xrange [0.7:2e6]
plot "{data}" using 1:2 with linespoints lw 2 pt 7 title "quenchline (capped at 2048 records)", \\
     "{data}" using 1:3 with linespoints lw 2 pt 5 title "mirewatch_mm (capped at 1,048,576 records)" noenhanced, \\
     "{data}" using 1:4 with linespoints lw 2 pt 9 title "list walk from the front (reference)", \\
     {waiting} with lines lw 2 dt 3 title "bare recvfrom of a waiting empty datagram", \\
     {nothing} with lines lw 2 dt 2 title "bare recvfrom, nothing waiting", \\
     {0.15 * waiting} with lines lw 1 dt 4 title "mirewatch_mm's target at 1,000,000: 0.15 of a waiting datagram's recvfrom" noenhanced
""")


README_START = "<!-- make bench BENCH_README=1 writes from here to the end marker (bench/report.py --readme) -->"
README_END = "<!-- end of what make bench writes -->"


def run_line(started, quick):
    """When the run was made, of which commit, how long it took and the load at its end."""
    commit = subprocess.run(["git", "describe", "--always", "--dirty"], capture_output=True, text=True).stdout.strip()
    now = datetime.datetime.now(datetime.timezone.utc)
    took = "" if started is None else f", in {(now.timestamp() - started) / 60:.0f} minutes"
    load = os.getloadavg()
    kind = "quick `make bench BENCH_QUICK=1`" if quick else "`make bench`"
    return (f"From one {kind} run of commit {commit or 'unknown'}, ended {now:%Y-%m-%d %H:%M} UTC{took}; "
            f"load average at its end {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} on {os.cpu_count()} cores.")


def into_readme(readme, text, folder):
    """Puts the tables between the README's markers, and the pictures beside it in docs/."""
    with open(readme) as f:
        content = f.read()
    if README_START not in content or README_END not in content:
        raise SystemExit(f"{readme} has no bench markers: {README_START} ... {README_END}")
    head, rest = content.split(README_START, 1)
    _, tail = rest.split(README_END, 1)
    with open(readme, "w") as f:
        f.write(head + README_START + "\n\n" + text.strip() + "\n\n" + README_END + tail)
    docs = os.path.join(os.path.dirname(os.path.abspath(readme)), "docs")
    for picture in ("cost_per_datagram.png", "capacity.png"):
        subprocess.run(["cp", os.path.join(folder, picture), docs], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--results", required=True, help="folder with the JSON results")
    parser.add_argument("--picture", required=True)
    parser.add_argument("--started", type=float, help="when the run started (seconds since the epoch)")
    parser.add_argument("--quick", action="store_true", help="the run was a quick one (BENCH_QUICK=1)")
    parser.add_argument("--readme", help="also put the tables into this README, between its bench markers")
    args = parser.parse_args()
    results = Results(args.results)
    verdicts = Verdicts()
    text = io.StringIO()
    with contextlib.redirect_stdout(text):
        print(run_line(args.started, args.quick) + "\n")
        for section in SECTIONS:
            section(results, verdicts)
        print("\n" + verdicts.closing_line())
    print(text.getvalue(), end="")
    draw(results, args.picture)
    if args.readme:
        into_readme(args.readme, text.getvalue(), args.results)


if __name__ == "__main__":
    main()
