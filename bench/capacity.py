#!/usr/bin/env python3
"""Capacity: how fast a flood of empty datagrams may come before the server loses payload.

For each setup of bench/setups.py that has a capacity row, the testbed receives a flood of
empty datagrams from 2048 sources, shared by several sender processes on cores of their own,
at a ladder of offered rates, while another sender sends 100-byte payload datagrams at
2000/s and the console is asked for an answer every 100 ms. Each run counts the payload
datagrams that reached the engine (net_stats count 100) and the console's slowest answer.

Every step is run --repeats times, interleaved across setups in a rotating order. A setup's
capacity is the highest rate at which every run lost nothing. The coarse ladder ends at
"as fast as the senders can"; then, per setup, the gap between its capacity and the next
rate up is halved (in ratio) until the next rate is within --resolution of it, each new
rate again --repeats runs interleaved across the setups still being placed. In the
benchmark's own network namespace with --own-namespace.

Prints one JSON object; with --report, prints the tables and draws the picture from it.
"""
import argparse
import json
import math
import os
import re
import statistics
import socket
import subprocess
import sys
import threading
import time

import harness
import setups
from verdicts import Verdicts

# Offered rates of empty datagrams, a factor of 1.5 apart; 0 is as fast as the senders can.
LADDER = [250_000, 375_000, 560_000, 840_000, 1_260_000, 1_890_000, 2_840_000, 0]
SOURCES = 2048
PAYLOAD_RATE = 2000
PAYLOAD_BYTES = 100
PROBE_INTERVAL = 0.1
# The kernel modes' goal: lossless at the senders' maximum, which is to be at least this,
# with the console answering within CONSOLE_AT_MOST_MS.
SENDERS_AT_LEAST = 3_000_000
CONSOLE_AT_MOST_MS = 10.0
# The attack-mode row: CLIENTS connected clients, each sending CLIENT_RATE datagrams a second
# of CLIENT_BYTES, from addresses above every flood source's, while the senders offer as much
# as they can of a mixed flood from each of ATTACK_SOURCES sources: the flood's kinds (empty
# datagrams, server-info queries, 4-byte split headers, random junk of 1-1400 bytes) shared
# out over the senders.
CLIENTS = 16
CLIENT_RATE = 66
CLIENT_BYTES = 60
CLIENT_FIRST = (127, 200, 0, 1)
CLIENT_PORT = 27005
ATTACK_SOURCES = (2048, 1_000_000)
# How long a run waits for attack mode's line before the clients start playing.
ATTACK_START_SECONDS = 2.0
FLOOD_KINDS = ((), ("--junk", "a2s"), ("--junk", "split", "--length", "4"), ("--junk", "random"))


def sent_and_seconds(output):
    """How many datagrams a flood really sent, and in how many seconds, from its summary."""
    match = re.search(r"sent (\d+) .* in ([\d.]+) s", output)
    return int(match.group(1)), float(match.group(2))


def payload_received(testbed):
    """Payload datagrams that reached the engine, as the testbed counted them by their size."""
    match = re.search(rf"net_stats: (\d+) datagrams of {PAYLOAD_BYTES} bytes", testbed.run("net_stats"))
    return int(match.group(1))


def sources_of(sender, senders, total=SOURCES):
    """The flood sources of sender number `sender`: the total shared out, the first ones one more."""
    share, extra = divmod(total, senders)
    first = sender * share + min(sender, extra)
    return first, share + (1 if sender < extra else 0)


def probe_console(args, running, probe):
    """Asks the console every PROBE_INTERVAL (probe, given the seconds since the start) while
    running() holds; returns the slowest answer in seconds."""
    slowest = 0.0
    started = time.monotonic()
    while running():
        asked = time.monotonic()
        probe(asked - started)
        slowest = max(slowest, time.monotonic() - asked)
        if time.monotonic() - started > args.seconds + 30:
            raise RuntimeError("the floods did not end")
        time.sleep(max(0.0, PROBE_INTERVAL - (time.monotonic() - asked)))
    return slowest


def offered_by(floods):
    """The rate the floods offered in all, from their summaries."""
    offered = 0.0
    for f in floods:
        sent, seconds = sent_and_seconds(f.stdout.read())
        offered += sent / max(seconds, 1e-3)
    return offered


def settled(testbed, received, sent):
    """received(testbed) once it reaches sent or stops rising: what is still queued arrives
    within a few frames."""
    got = received(testbed)
    for _ in range(40):
        testbed.run("wait 25")
        now = received(testbed)
        if now == got and now >= sent:
            break
        got = now
    return got


def measure(args, setup, rate):
    with harness.testbed_in_new_game(args, "bench-capacity-", setup) as testbed:
        testbed.run(f"net_stats count {PAYLOAD_BYTES}", "net_stats reset")
        senders = args.senders
        per_sender = 0 if rate == 0 else max(rate // senders, 1)
        # As fast as they can, the senders stop at the time limit; paced, at the count.
        count = int((per_sender or 10_000_000) * args.seconds)
        planned_payloads = int(PAYLOAD_RATE * args.seconds)
        floods = []
        for i in range(senders):
            first, sources = sources_of(i, senders)
            core = args.flood_cores[i % len(args.flood_cores)] if args.flood_cores else None
            floods.append(subprocess.Popen(
                harness.flood_command(args.flood, testbed.port, sources, count, core, per_sender, first, args.seconds),
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
        # The payload sender's address follows the flood's; it runs on past the floods' end.
        payload = subprocess.Popen(
            harness.flood_command(args.flood, testbed.port, 1, planned_payloads, None, PAYLOAD_RATE, SOURCES,
                                  args.seconds + 5, batch=1) + ["--payload", str(PAYLOAD_BYTES)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        slowest = probe_console(args, lambda: payload.poll() is None or any(f.poll() is None for f in floods),
                                lambda _: testbed.run())
        offered = offered_by(floods)
        payloads, _ = sent_and_seconds(payload.stdout.read())
        got = settled(testbed, payload_received, payloads)
        return {"setup": setup.name, "target_rate": rate, "offered": offered, "payload_sent": payloads,
                "payload_received": got, "lost_share": max(0, payloads - got) / payloads,
                "slowest_answer_ms": slowest * 1000.0, "load": os.getloadavg()[0]}


def client_addresses():
    return [".".join(str(part) for part in CLIENT_FIRST[:3] + (CLIENT_FIRST[3] + i,)) for i in range(CLIENTS)]


def play_clients(port, seconds, sent, stopping=None):
    """Each client's datagrams, paced, from its own address and port, for `seconds` or until
    the event `stopping` is set; the number sent goes into sent[0] as it rises."""
    sockets = []
    for address in client_addresses():
        client = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        client.bind((address, CLIENT_PORT))
        sockets.append(client)
    payload = b"c" * CLIENT_BYTES
    started = time.monotonic()
    ticks = 0
    while time.monotonic() - started < seconds and not (stopping and stopping.is_set()):
        for client in sockets:
            client.sendto(payload, ("127.0.0.1", port))
        sent[0] += len(sockets)
        ticks += 1
        time.sleep(max(0.0, started + ticks / CLIENT_RATE - time.monotonic()))
    for client in sockets:
        client.close()


def clients_received(testbed):
    return harness.clients_line(testbed.run("net_stats"))[1]


class KernelCounts(threading.Thread):
    """The namespace's UDP counters (harness.udp_counters) every PROBE_INTERVAL until stop():
    what was read from the testbed's socket (the engine's receive, the module's included) and
    what overflowed its buffer, read without the console, which cannot answer while the engine
    reads a flood without end."""

    def __init__(self):
        super().__init__()
        self.samples = []
        self.stopping = threading.Event()

    def run(self):
        while True:
            counters = harness.udp_counters()
            self.samples.append((time.monotonic(), counters["InDatagrams"], counters["RcvbufErrors"]))
            if self.stopping.wait(PROBE_INTERVAL):
                break

    def stop(self):
        self.stopping.set()
        self.join()

    def figures(self, from_clients):
        """A second over the whole time: what was read beside the clients' from_clients, and
        the overflow."""
        (t0, read0, over0), (t1, read1, over1) = self.samples[0], self.samples[-1]
        seconds = max(t1 - t0, 1e-3)
        return max(0.0, (read1 - read0 - from_clients) / seconds), (over1 - over0) / seconds


def engine_rest(testbed):
    """From net_stats: when it was read, the datagrams that reached the engine from no client
    since the last reset, and the most of them in any one second (the testbed's peak less the
    clients' steady rate)."""
    stats = testbed.run("net_stats")
    from_clients = harness.clients_line(stats)[1]
    peak = int(re.search(r"peak (\d+)/s", stats).group(1))
    return time.monotonic(), harness.reached_engine(stats) - from_clients, max(0, peak - CLIENTS * CLIENT_RATE)


def measure_attack(args, setup, sources):
    """One run of the attack row: the mixed flood as fast as the senders can; once attack mode
    is on (or, without it, after as long as it takes to start at most), the clients play for
    --seconds, counted from then, with the console asked as in the ladder. Over the clients'
    whole time: what was read from the socket beside them and what overflowed (the namespace's
    counters), and in attack mode, whose console answers, what reached the engine (net_stats)."""
    attack_mode = "qln_players 1" in setup.lines
    with harness.testbed_in_new_game(args, "bench-attack-", setup) as testbed:
        testbed.run(*(f"client_connect {address}:{CLIENT_PORT}" for address in client_addresses()))
        testbed.run("wait 100")
        floods = []
        for i in range(args.senders):
            first, mine = sources_of(i, args.senders, sources)
            core = args.flood_cores[i % len(args.flood_cores)] if args.flood_cores else None
            floods.append(subprocess.Popen(
                harness.flood_command(args.flood, testbed.port, mine, 100_000_000, core,
                                      0, first, args.seconds + ATTACK_START_SECONDS + 1) +
                list(FLOOD_KINDS[i % len(FLOOD_KINDS)]),
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
        # Attack mode's line comes within half a second of the flood's start. Without attack
        # mode the console is not asked: the engine reads the flood without end, and a console
        # line would wait for the flood's end.
        printed = []
        began = time.monotonic()
        while attack_mode and "attack mode on" not in "".join(printed) and \
                time.monotonic() - began < ATTACK_START_SECONDS:
            printed.append(testbed.run("wait 10"))
        if attack_mode:
            testbed.run("net_stats reset")
        else:
            time.sleep(ATTACK_START_SECONDS)
        reset_at = time.monotonic()
        counts = KernelCounts()
        counts.start()
        sent = [0]

        def play():
            play_clients(testbed.port, args.seconds, sent)
            counts.stop()

        clients = threading.Thread(target=play)
        clients.start()
        # In attack mode: the rest after the clients' first second (when they play longer), and
        # at their end.
        rest = {}

        def probe(elapsed):
            if attack_mode and "first" not in rest and elapsed >= 1.0 and args.seconds > 1.0:
                rest["first"] = engine_rest(testbed)
            elif attack_mode and "end" not in rest and not clients.is_alive():
                rest["end"] = engine_rest(testbed)
            else:
                testbed.run()

        slowest = probe_console(args, lambda: clients.is_alive() or any(f.poll() is None for f in floods), probe)
        # Floods that ended with the clients leave the last counts to be taken now.
        if attack_mode and "end" not in rest:
            rest["end"] = engine_rest(testbed)
        offered = offered_by(floods)
        got = settled(testbed, clients_received, sent[0])
        read, overflow = counts.figures(got)
        run = {"setup": setup.name, "sources": sources, "offered": offered, "client_sent": sent[0],
               "client_received": got, "rest_per_second": None, "rest_after_first_second": None,
               "rest_peak_second": None, "read_per_second": read, "overflow_per_second": overflow,
               "attack_mode_seen": "attack mode on" in "".join(printed), "slowest_answer_ms": slowest * 1000.0,
               "load": os.getloadavg()[0]}
        if attack_mode:
            end_at, end_rest, peak = rest["end"]
            run.update(rest_per_second=end_rest / (end_at - reset_at), rest_peak_second=peak)
        if "first" in rest:
            first_at, first_rest, _ = rest["first"]
            run["rest_after_first_second"] = (end_rest - first_rest) / max(end_at - first_at, 1e-3)
        return run


def run_attack_row(args, chosen):
    """The attack row's runs, --repeats of each (setup, sources), interleaved as the ladder's."""
    runs = []
    plan = [(setup, sources) for sources in ATTACK_SOURCES for setup in chosen]
    for repeat in range(args.repeats):
        for index in range(len(plan)):
            setup, sources = plan[(index + repeat) % len(plan)]
            run = measure_attack(args, setup, sources)
            runs.append(run)
            after = run["rest_after_first_second"]
            after = "" if after is None else f"{after:,.0f}/s after the first second, "
            rest = "" if run["rest_per_second"] is None else \
                f"the rest {run['rest_per_second']:,.0f}/s ({after}highest second {run['rest_peak_second']:,.0f}), "
            print(f"capacity (attack row): {setup.name:>18} from {sources} sources at {run['offered'] / 1000:7.0f}k/s "
                  f"offered: {run['client_received']}/{run['client_sent']} client datagrams, {rest}read beside them "
                  f"{run['read_per_second']:,.0f}/s, overflow {run['overflow_per_second']:,.0f}/s, slowest answer "
                  f"{run['slowest_answer_ms']:.1f} ms", file=sys.stderr)
    return runs


def attack_report(results, verdicts):
    runs = results.get("attack_runs")
    if not runs:
        return
    print("\n#### Attack mode: connected clients under mixed floods\n")
    print(f"{CLIENTS} connected clients, each sending {CLIENT_RATE} datagrams a second of {CLIENT_BYTES} bytes, while "
          f"{results['senders']} senders (`flood --batch {harness.FLOOD_BATCH}`) offer as much as they can of a mixed "
          f"flood (empty datagrams, server-info queries, 4-byte split headers, random junk of 1-1400 bytes; a "
          f"quarter of the senders each), {results['seconds']} s a run, {results['repeats']} runs a row, "
          f"interleaved. The clients start once attack mode is on (without it, {ATTACK_START_SECONDS:.0f} s into "
          f"the flood) and are counted from then; every other figure is a second over the clients' whole time. "
          f"The rest: the flood's datagrams that reached the engine (`net_stats`), on average, after the clients' "
          f"first second, and in the highest second (the testbed's peak less the clients' "
          f"{CLIENTS * CLIENT_RATE:,}/s); attack mode's budget is 2,000 a second per socket, and the goal is taken "
          f"after the first second: in it the engine also reads what the socket's buffer held when the attack "
          f"program came (up to the testbed's 8 MiB), which passed before it. Without attack mode "
          f"the console cannot answer until the flood ends (the engine reads it without end), so the rest is not "
          f"taken there. Read: the datagrams read from the socket beside the clients' (the namespace's "
          f"InDatagrams; the empty ones the module swallows included). Overflow: those that found the socket's "
          f"buffer full (RcvbufErrors; the kernel filter's own drops are not among them)." +
          ("" if results.get("attack_own_namespace", True) else " Not in a namespace of its own: read and "
           "overflow count every UDP socket of the machine.") + "\n")
    print("| setup | flood sources | most offered | clients' datagrams lost (the runs' worst) | the rest reaching the "
          "engine (most) | after the first second (most) | in the highest second (most) | read beside the clients "
          "(most) | overflow (most) | slowest answer | goal | verdict |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|")

    def most(mine, key):
        values = [r[key] for r in mine if r.get(key) is not None]
        return max(values) if values else None

    def shown(value):
        return "" if value is None else f"{value:,.0f}"

    for name in results["attack_setups"]:
        setup = setups.BY_NAME[name]
        for sources in ATTACK_SOURCES:
            mine = [r for r in runs if r["setup"] == name and r["sources"] == sources]
            if not mine:
                continue
            lost = max(max(0, r["client_sent"] - r["client_received"]) / max(r["client_sent"], 1) for r in mine)
            rest = most(mine, "rest_per_second")
            settled_rest = most(mine, "rest_after_first_second")
            slowest = max(r["slowest_answer_ms"] for r in mine)
            goal, verdict = "", ""
            if "qln_players 1" in setup.lines:
                goal = (f"no client datagram lost, the rest after the first second ≤ 2,000/s, every answer ≤ "
                        f"{CONSOLE_AT_MOST_MS:.0f} ms")
                unseen = sum(1 for r in mine if not r["attack_mode_seen"])
                why = [text for failed, text in (
                    (unseen, f"attack mode's line did not come in {unseen} of {len(mine)} runs"),
                    (lost > 0, f"{lost * 100:.2f} % of the clients' datagrams lost"),
                    (settled_rest is None or settled_rest > 2000,
                     f"the rest after the first second at {shown(settled_rest)}/s"),
                    (slowest > CONSOLE_AT_MOST_MS, f"an answer took {slowest:,.1f} ms")) if failed]
                verdict = verdicts.judge_value(not why, f"attack row: {setup.title} from {sources:,} sources" +
                                               (f" ({'; '.join(why)})" if why else ""))
            print(f"| {setup.title} | {sources:,} | {max(r['offered'] for r in mine) / 1000:,.0f}k/s | {lost * 100:.2f} % "
                  f"| {shown(rest)} | {shown(settled_rest)} "
                  f"| {shown(most(mine, 'rest_peak_second'))} | {shown(most(mine, 'read_per_second'))} "
                  f"| {shown(most(mine, 'overflow_per_second'))} "
                  f"| {slowest:,.1f} ms | {goal} | {verdict} |")


def steps_of(runs):
    """A setup's runs by step (target rate; 0 for as fast as the senders can), each step's
    runs in a list, in the order of the rates they offered (their median): under load the
    senders may fall short of a paced rate, or offer less as fast as they can than paced."""
    steps = {}
    for run in runs:
        steps.setdefault(run["target_rate"], []).append(run)
    return sorted(steps.items(), key=offered)


def clean(step_runs):
    return all(r["payload_received"] >= r["payload_sent"] for r in step_runs)


def capacity_of(runs):
    """The step of the highest offered rate at which every run lost nothing, and the next
    step up; either None."""
    steps = steps_of(runs)
    best = None
    for index, (_, step_runs) in enumerate(steps):
        if clean(step_runs):
            best = index
    if best is None:
        return None, steps[0] if steps else None
    return steps[best], steps[best + 1] if best + 1 < len(steps) else None


def offered(step):
    return statistics.median(r["offered"] for r in step[1])


def run_round(args, plan, runs, label):
    """Runs each (setup, rate) of the plan --repeats times: each repetition all of them in a
    rotating order, so that drift of the machine is shared."""
    for repeat in range(args.repeats):
        for index in range(len(plan)):
            setup, rate = plan[(index + repeat) % len(plan)]
            run = measure(args, setup, rate)
            runs.append(run)
            print(f"capacity ({label}): {setup.name:>17} at {run['offered'] / 1000:7.0f}k/s offered: "
                  f"{run['payload_received']}/{run['payload_sent']} payload, slowest answer "
                  f"{run['slowest_answer_ms']:.1f} ms", file=sys.stderr)


def run_all(args, chosen):
    runs = []
    load_at_start = harness.load_average()
    # The coarse ladder: every rate of every setup, each repetition all of them interleaved.
    run_round(args, [(setup, rate) for rate in args.rates for setup in chosen], runs, "ladder")
    # Then each setup's gap above its capacity, halved in ratio until within the resolution.
    while True:
        plan = []
        for setup in chosen:
            best, above = capacity_of([r for r in runs if r["setup"] == setup.name])
            if best is None or above is None:
                continue
            low, high = offered(best), offered(above)
            middle = int(round(math.sqrt(low * high), -4))
            if high / low <= 1 + args.resolution or not low < middle < high:
                continue
            plan.append((setup, middle))
        if not plan:
            break
        run_round(args, plan, runs, "placing")
    return {"runs": runs, "setups": [s.name for s in chosen], "cores": os.cpu_count(), "seconds": args.seconds,
            "senders": args.senders, "repeats": args.repeats, "resolution": args.resolution,
            "receiver_core": args.receiver_core, "flood_cores": args.flood_cores, "load_at_start": load_at_start,
            "load_at_end": harness.load_average(), "build": harness.describe_build(args.build) if args.build else None}


def report(results, picture, verdicts=None):
    """The capacity table (Markdown), the table of every step, and the picture of payload
    lost against the offered rate."""
    verdicts = verdicts or Verdicts()
    runs = results["runs"]
    if not runs:
        # The attack row alone (--setups of the attack row only).
        attack_report(results, verdicts)
        return
    most = max(r["offered"] for r in runs)
    print("\n#### Capacity: the highest flood with no payload lost\n")
    build = results.get("build")
    if build:
        print(f"Build: {build['arch']}, {build['compiler']}, `{build['flags']}`.\n")
    print(f"{SOURCES} flood sources from {results['senders']} senders on cores of their own, {results['seconds']} s a "
          f"run, {results['repeats']} runs a step, interleaved across the setups; {PAYLOAD_BYTES}-byte payload "
          f"datagrams from another sender at {PAYLOAD_RATE}/s, counted as they reach the engine; the console asked "
          f"every {PROBE_INTERVAL * 1000:.0f} ms in every run. Capacity: the highest step at which every run lost "
          f"nothing, placed within {results['resolution'] * 100:.0f} % of the next step up. The most the senders "
          f"reached in any run: **{most / 1000:,.0f}k/s**.\n")
    print("| setup | capacity (median offered) | next step up: runs that lost, most lost | most offered "
          "| slowest answer at capacity | worst answer at and above capacity | goal | verdict |")
    print("|---|---:|---|---:|---:|---:|---|---|")
    for name in results["setups"]:
        setup = setups.BY_NAME[name]
        mine = [r for r in runs if r["setup"] == name]
        best, above = capacity_of(mine)
        mine_most = max(r["offered"] for r in mine)
        if above is None:
            next_up = "none: lossless at the most offered"
        else:
            lossy = [r for r in above[1] if r["payload_received"] < r["payload_sent"]]
            worst = max(r["lost_share"] for r in above[1])
            next_up = f"{len(lossy)} of {len(above[1])} at {offered(above) / 1000:,.0f}k/s, up to {worst * 100:.1f} %"
        capacity = "none" if best is None else f"{offered(best) / 1000:,.0f}k/s"
        at = "" if best is None else f"{max(r['slowest_answer_ms'] for r in best[1]):,.1f} ms"
        low = 0 if best is None else offered(best)
        higher = [r for step in steps_of(mine) if offered(step) >= low for r in step[1]]
        worst_answer = max(r["slowest_answer_ms"] for r in higher)
        goal, verdict = "", ""
        if setup.capacity_lossless_at_most:
            goal = (f"lossless at the senders' most (≥ {SENDERS_AT_LEAST / 1e6:.0f}M/s), every answer ≤ "
                    f"{CONSOLE_AT_MOST_MS:.0f} ms")
            slowest = max(r["slowest_answer_ms"] for r in mine)
            ok = above is None and mine_most >= SENDERS_AT_LEAST and slowest <= CONSOLE_AT_MOST_MS
            why = ("lost payload" if above is not None else
                   f"the senders reached only {mine_most / 1000:,.0f}k/s" if mine_most < SENDERS_AT_LEAST else
                   f"an answer took {slowest:,.1f} ms")
            verdict = verdicts.judge_value(ok, f"capacity: {setup.title}" + ("" if ok else f" ({why})"))
        print(f"| {setup.title} | {capacity} | {next_up} | {mine_most / 1000:,.0f}k/s | {at} "
              f"| {worst_answer:,.1f} ms | {goal} | {verdict} |")
    attack_report(results, verdicts)
    loads = [r["load"] for r in runs]
    print(f"\nLoad average (1 min): {results['load_at_start'][0]:.1f} at the start, {results['load_at_end'][0]:.1f} at "
          f"the end, from {min(loads):.1f} to {max(loads):.1f} during the runs, on {results['cores']} cores; receiver on "
          f"core {results['receiver_core']}, senders on cores {results['flood_cores']}.")

    print("\nEvery step: median offered rate, payload lost (the runs' worst) and the console's slowest answer "
          "(the runs' worst).\n")
    print("| setup | step | offered | runs that lost | most lost | slowest answer |")
    print("|---|---:|---:|---:|---:|---:|")
    for name in results["setups"]:
        for rate, step_runs in steps_of([r for r in runs if r["setup"] == name]):
            lossy = sum(1 for r in step_runs if r["payload_received"] < r["payload_sent"])
            print(f"| {setups.BY_NAME[name].title} | {'most' if rate == 0 else f'{rate / 1000:,.0f}k/s'} "
                  f"| {statistics.median(r['offered'] for r in step_runs) / 1000:,.0f}k/s | {lossy} of {len(step_runs)} "
                  f"| {max(r['lost_share'] for r in step_runs) * 100:.1f} % "
                  f"| {max(r['slowest_answer_ms'] for r in step_runs):,.1f} ms |")

    data = picture + ".dat"
    with open(data, "w") as f:
        for name in results["setups"]:
            f.write(f"# {name}\n")
            for r in sorted((r for r in runs if r["setup"] == name), key=lambda r: r["offered"]):
                f.write(f"{r['offered'] / 1e6:.4f} {r['lost_share'] * 100:.3f}\n")
            f.write("\n\n")
    # Dashed apart, so that lines that all stay at 0 % can still be told apart.
    plots = ", \\\n     ".join(f'"{data}" index {i} using 1:2 with linespoints lw 2 dt {i + 1} pt {i + 4} '
                              f'title "{setups.BY_NAME[s].title}" noenhanced' for i, s in enumerate(results["setups"]))
    harness.draw_picture(picture, "Payload lost against the offered flood of empty datagrams",
                         "offered flood, million empty datagrams per second", "payload datagrams lost, %", f"""
set yrange [-2:100]
plot {plots}
""")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--testbed")
    parser.add_argument("--flood")
    parser.add_argument("--modules", help="folder with quenchline and mirewatch_mm")
    parser.add_argument("--build", help="the build tree, to name its architecture, compiler and flags")
    parser.add_argument("--seconds", type=float, default=2.0, help="length of each run's flood")
    parser.add_argument("--rates", default=",".join(str(r) for r in LADDER),
                        help="the coarse ladder of offered rates per second, 0 for as fast as the senders can")
    parser.add_argument("--repeats", type=int, default=3, help="runs of each step")
    parser.add_argument("--resolution", type=float, default=0.10,
                        help="place each capacity within this share of the next step up")
    parser.add_argument("--senders", type=int, default=10, help="flood processes that share the offered rate")
    parser.add_argument("--setups", default=",".join(s.name for s in setups.SETUPS if s.in_capacity and not s.nftables),
                        help="which setups of bench/setups.py (the anchor comes with --kernel-anchor)")
    parser.add_argument("--kernel-anchor", action="store_true", help="add the nftables rule (root, own namespace)")
    parser.add_argument("--own-namespace", action="store_true", help="run in a network namespace of its own (root)")
    parser.add_argument("--cores", default="free",
                        help="free (the highest idle cores), or system: where the receiver and the senders run")
    parser.add_argument("--report", metavar="JSON", help="print the tables of these results and draw --picture")
    parser.add_argument("--picture")
    args = parser.parse_args()
    if args.report:
        with open(args.report) as f:
            report(json.load(f), args.picture)
        return
    args.modules = os.path.abspath(args.modules)
    args.rates = [int(r) for r in args.rates.split(",")]
    if args.own_namespace:
        harness.own_network_namespace()
    chosen = setups.chosen(args.setups + ("," + setups.ANCHOR.name if args.kernel_anchor else ""), capacity=True)
    # The receiver on a core of its own, each sender on one beside it.
    cores = harness.choose_cores(args.cores, args.senders + 1) if args.cores in ("free", "system") else None
    args.receiver_core, args.flood_cores = (cores[0], cores[1:]) if cores else (None, [])
    attack = setups.chosen(args.setups, attack=True)
    harness.check_setups(args, chosen + attack)
    results = run_all(args, chosen)
    if attack and not args.own_namespace:
        print("capacity: not in a network namespace of its own (--own-namespace), the attack row's rest and "
              "overflow count every UDP socket of the machine", file=sys.stderr)
    results["attack_setups"] = [s.name for s in attack]
    results["attack_own_namespace"] = args.own_namespace
    results["attack_runs"] = run_attack_row(args, attack)
    json.dump(results, sys.stdout, indent=1)


if __name__ == "__main__":
    main()
