#!/usr/bin/env python3
"""Capacity: how fast a flood of empty datagrams may come before the server loses payload.

For each setup (no module, quenchline with qln_kernel 0 and 1, mirewatch_mm, and with
--kernel-anchor the nftables rule) the testbed receives a flood of empty datagrams from
2048 sources at a ladder of offered rates, while another sender sends 100-byte payload
datagrams at 2000/s and the console is asked for an answer every 100 ms. Each run counts
the payload datagrams that reached the engine and the console's slowest answer. The rates
are interleaved across setups, in a rotating order, as the end-to-end part runs; in the
benchmark's own network namespace with --own-namespace.

Prints one JSON object; with --report, prints the table and draws the picture from it.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time

from end_to_end import CONFIGS, choose_cores, draw_picture, flood_command, own_network_namespace, testbed_in_new_game

# The end-to-end part's console lines; nftables is its kernel anchor.
SETUPS = {setup: CONFIGS[setup] for setup in ("bare", "quenchline", "quenchline_kernel", "mirewatch_mm")}
SETUPS["nftables"] = CONFIGS["kernel"]
SETUP_NAMES = {"bare": "no module", "quenchline": "quenchline, qln_kernel 0",
               "quenchline_kernel": "quenchline, qln_kernel 1", "mirewatch_mm": "mirewatch_mm",
               "nftables": "nftables rule (root)"}
# Offered rates of empty datagrams; 0 is as fast as the senders can.
LADDER = [100_000, 250_000, 400_000, 550_000, 700_000, 850_000, 1_000_000, 1_250_000, 1_500_000, 0]
SOURCES = 2048
PAYLOAD_RATE = 2000
PAYLOAD_BYTES = 100
# What mirewatch_mm hands the engine in place of an empty datagram.
REPORTED_BYTES = 25
PROBE_INTERVAL = 0.1


def sent_and_seconds(output):
    """How many datagrams a flood really sent, and in how many seconds, from its summary."""
    match = re.search(r"sent (\d+) .* in ([\d.]+) s", output)
    return int(match.group(1)), float(match.group(2))


def payload_received(testbed):
    """Payload datagrams that reached the engine: the 25-byte reports mirewatch_mm makes of
    empty datagrams are told apart by their bytes."""
    stats = testbed.run("net_stats")
    match = re.search(r"(\d+) with payload \((\d+) bytes\)", stats)
    count, total = int(match.group(1)), int(match.group(2))
    return (total - REPORTED_BYTES * count) // (PAYLOAD_BYTES - REPORTED_BYTES)


def measure(args, setup, rate):
    with testbed_in_new_game(args, "bench-capacity-", setup == "nftables") as testbed:
        testbed.load(SETUPS[setup], args.modules)
        testbed.run("net_stats reset")
        senders = args.senders
        per_sender = 0 if rate == 0 else max(rate // senders, 1)
        # As fast as they can, the senders stop at the time limit; paced, at the count.
        count = int((per_sender or 10_000_000) * args.seconds)
        planned_payloads = int(PAYLOAD_RATE * args.seconds)
        floods = []
        per_flood = SOURCES // senders
        for i in range(senders):
            core = args.flood_cores[i % len(args.flood_cores)] if args.flood_cores else None
            floods.append(subprocess.Popen(
                flood_command(args.flood, testbed.port, per_flood, count, core, per_sender, i * per_flood,
                              args.seconds), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
        # The payload sender's address follows the flood's; it runs on past the floods' end.
        payload = subprocess.Popen(
            flood_command(args.flood, testbed.port, 1, planned_payloads, None, PAYLOAD_RATE, SOURCES, args.seconds + 5)
            + ["--payload", str(PAYLOAD_BYTES)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        slowest = 0.0
        started = time.monotonic()
        while payload.poll() is None or any(f.poll() is None for f in floods):
            asked = time.monotonic()
            testbed.run()
            slowest = max(slowest, time.monotonic() - asked)
            if time.monotonic() - started > args.seconds + 30:
                raise RuntimeError("the floods did not end")
            time.sleep(max(0.0, PROBE_INTERVAL - (time.monotonic() - asked)))
        offered = 0.0
        for f in floods:
            sent, seconds = sent_and_seconds(f.stdout.read())
            offered += sent / max(seconds, 1e-3)
        payloads, _ = sent_and_seconds(payload.stdout.read())
        # What is still queued arrives within a few frames.
        got = payload_received(testbed)
        for _ in range(40):
            testbed.run("wait 25")
            now = payload_received(testbed)
            if now == got and now >= payloads:
                break
            got = now
        return {"setup": setup, "target_rate": rate, "offered": offered, "payload_sent": payloads,
                "payload_received": got, "lost_share": max(0, payloads - got) / payloads,
                "slowest_answer_ms": slowest * 1000.0, "load": os.getloadavg()[0]}


def capacity_of(runs):
    """The highest offered rate with no payload lost, below the first rate that lost any."""
    best = None
    for run in sorted(runs, key=lambda r: r["offered"]):
        if run["payload_received"] < run["payload_sent"]:
            break
        best = run
    return best


def run_all(args):
    setups = args.setups.split(",") + (["nftables"] if args.kernel_anchor else [])
    runs = []
    for step, rate in enumerate(args.rates):
        order = setups[step % len(setups):] + setups[:step % len(setups)]
        for setup in order:
            run = measure(args, setup, rate)
            runs.append(run)
            print(f"capacity: {setup:>17} at {run['offered'] / 1000:7.0f}k/s offered: "
                  f"{run['payload_received']}/{run['payload_sent']} payload, slowest answer "
                  f"{run['slowest_answer_ms']:.1f} ms", file=sys.stderr)
    # The console's slowest answer at twice each setup's capacity, or at the most the
    # senders can offer where that is less.
    doubled = {}
    for setup in setups:
        best = capacity_of([r for r in runs if r["setup"] == setup])
        target = 0 if best is None or best["target_rate"] == 0 else 2 * int(best["offered"])
        doubled[setup] = measure(args, setup, target if target < max(args.rates) * 1.2 else 0)
    return {"runs": runs, "doubled": doubled, "setups": setups, "cores": os.cpu_count(), "seconds": args.seconds,
            "senders": args.senders}


def report(results, picture):
    """The capacity table (Markdown) and the picture of payload lost against the offered rate."""
    print("\n### Capacity: the highest flood with no payload lost\n")
    print(f"{SOURCES} flood sources from {results['senders']} senders, {results['seconds']} s a run; "
          f"{PAYLOAD_BYTES}-byte payload datagrams from another sender at {PAYLOAD_RATE}/s; the console asked "
          f"every {PROBE_INTERVAL * 1000:.0f} ms. The slowest answer is taken at twice the capacity, or at "
          f"the most the senders could offer where that is less.\n")
    print("| setup | highest flood with no payload lost | most offered | payload lost above it (first, most) "
          "| flood at the console check | slowest console answer there |")
    print("|---|---:|---:|---|---:|---:|")
    for setup in results["setups"]:
        mine = [r for r in results["runs"] if r["setup"] == setup]
        best = capacity_of(mine)
        most = max(r["offered"] for r in mine)
        above = [r for r in mine if best is None or r["offered"] > best["offered"]]
        lossy = sorted((r for r in above if r["lost_share"] > 0), key=lambda r: r["offered"])
        at = lambda r: f"{r['lost_share'] * 100:.1f} % at {r['offered'] / 1000:,.0f}k/s"
        worst = max(lossy, key=lambda r: r["lost_share"]) if lossy else None
        lost = "" if not lossy else at(lossy[0]) + ("" if worst is lossy[0] else ", up to " + at(worst))
        check = results["doubled"][setup]
        capacity = "none" if best is None else f"{best['offered'] / 1000:,.0f}k/s"
        print(f"| {SETUP_NAMES[setup]} | {capacity} "
              f"| {most / 1000:,.0f}k/s | {lost or 'none lost'} | {check['offered'] / 1000:,.0f}k/s "
              f"| {check['slowest_answer_ms']:,.1f} ms |")
    loads = [r["load"] for r in results["runs"]]
    print(f"\nLoad average (1 min) during the runs: from {min(loads):.1f} to {max(loads):.1f}, "
          f"on {results['cores']} cores.")

    data = picture + ".dat"
    with open(data, "w") as f:
        for setup in results["setups"]:
            f.write(f"# {setup}\n")
            for r in sorted((r for r in results["runs"] if r["setup"] == setup), key=lambda r: r["offered"]):
                f.write(f"{r['offered'] / 1e6:.4f} {r['lost_share'] * 100:.3f}\n")
            f.write("\n\n")
    # Dashed apart, so that lines that all stay at 0 % can still be told apart.
    plots = ", \\\n     ".join(f'"{data}" index {i} using 1:2 with linespoints lw 2 dt {i + 1} pt {i + 4} '
                              f'title "{SETUP_NAMES[s]}" noenhanced' for i, s in enumerate(results["setups"]))
    draw_picture(picture, "Payload lost against the offered flood of empty datagrams",
                 "offered flood, million empty datagrams per second", "payload datagrams lost, %", f"""
set yrange [-2:100]
plot {plots}
""")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--testbed")
    parser.add_argument("--flood")
    parser.add_argument("--modules", help="folder with quenchline and mirewatch_mm")
    parser.add_argument("--seconds", type=float, default=2.0, help="length of each run's flood")
    parser.add_argument("--rates", default=",".join(str(r) for r in LADDER),
                        help="offered rates of empty datagrams per second, 0 for as fast as the senders can")
    parser.add_argument("--senders", type=int, default=8, help="flood processes that share the offered rate")
    parser.add_argument("--setups", default="bare,quenchline,quenchline_kernel,mirewatch_mm",
                        help="which of " + ", ".join(s for s in SETUPS if s != "nftables"))
    parser.add_argument("--kernel-anchor", action="store_true", help="add the nftables rule (root, own namespace)")
    parser.add_argument("--own-namespace", action="store_true", help="run in a network namespace of its own (root)")
    parser.add_argument("--cores", default="free",
                        help="free (the highest idle cores), or system: where the receiver and the senders run")
    parser.add_argument("--report", metavar="JSON", help="print the table of these results and draw --picture")
    parser.add_argument("--picture")
    args = parser.parse_args()
    if args.report:
        with open(args.report) as f:
            report(json.load(f), args.picture)
        return
    args.modules = os.path.abspath(args.modules)
    args.rates = [int(r) for r in args.rates.split(",")]
    if args.own_namespace:
        own_network_namespace()
    # The receiver on a core of its own, each sender on one beside it.
    cores = choose_cores(args.cores, args.senders + 1) if args.cores in ("free", "system") else None
    args.receiver_core, args.flood_cores = (cores[0], cores[1:]) if cores else (None, [])
    json.dump(run_all(args), sys.stdout, indent=1)


if __name__ == "__main__":
    main()
