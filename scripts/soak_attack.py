#!/usr/bin/env python3
"""make soak-attack: quenchline's attack mode, no false alarms and quick real ones.

Builds the release tree (build/release-linux) and runs the testbed with quenchline,
qln_kernel 1 and qln_players 1, and the bench's attack-row clients playing (bench/capacity.py:
16, each 66 datagrams a second of 60 bytes, from its own address and port).

  The calm part, SOAK_ATTACK_SECONDS long (default 600): server-info queries at
  QUERY_RATE a second from QUERY_SOURCES addresses beside the players. "attack mode on"
  must never appear, and every datagram of the clients must reach the engine.
  Then each flood of FLOODS in turn, from 2048 sources at the senders' most for
  FLOOD_SECONDS, the clients and queries going on: attack mode's line must come within
  ENTER_AT_MOST s of the flood's start, and its end line within EXIT_AT_MOST s of the flood's
  end (docs/attack_mode.md).

Sends only to 127.0.0.0/8, every sender bounded in count and time. Prints each figure and a
summary; exits 1 when a check fails.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import capacity  # noqa: E402  (the attack row's clients)
import harness  # noqa: E402  (the testbed's console driver, shared with the benchmarks)

QUERY_RATE = 100
QUERY_SOURCES = 500
QUERY_FIRST = 0  # flood source number: 127.1.0.1 on
FLOOD_FIRST = 100_000  # the floods' sources lie apart from the queries'
FLOOD_SOURCES = 2048
FLOOD_SENDERS = 2
FLOOD_SECONDS = 4.0
FLOODS = tuple(zip(("empty datagrams", "server-info queries", "4-byte split headers", "random junk of 1-1400 bytes"),
                   capacity.FLOOD_KINDS))
ENTER_AT_MOST = 1.0
# Five seconds of whole calm windows of 250 ms, after the window the flood ended in and the
# one that the shield's N needs to fall back below 256 (docs/attack_mode.md), and a frame or
# two.
EXIT_AT_MOST = 6.0
# How often the calm part looks at the console, and how long each flood part waits at most.
LOOK_EVERY = 1.0
WAIT_AT_MOST = 15.0

ATTACK_ON = "Quenchline: attack mode on, at "
ATTACK_OFF = "Quenchline: attack mode off; every datagram is treated alike again."


def seconds_wanted():
    text = os.environ.get("SOAK_ATTACK_SECONDS", "600")
    if not text.isdigit() or not 10 <= int(text) <= 3600:
        raise SystemExit("soak-attack: SOAK_ATTACK_SECONDS must be a whole number from 10 to 3600")
    return int(text)


class Clients:
    """The bench's clients playing (capacity.play_clients) until stop(); sent[0] counts their
    datagrams."""

    def __init__(self, port):
        self.sent = [0]
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=capacity.play_clients, args=(port, 1e9, self.sent, self.stopping))

    def stop(self):
        self.stopping.set()
        self.thread.join()


class Console:
    """The testbed's console; every line it printed is kept with the time it was read."""

    def __init__(self, testbed):
        self.testbed = testbed
        self.lines = []

    def run(self, *lines):
        output = self.testbed.run(*lines)
        now = time.monotonic()
        self.lines.extend((now, line) for line in output.splitlines())
        return output

    def first(self, text, since):
        return next((at for at, line in self.lines if at >= since and text in line), None)

    def wait_for(self, text, since):
        """The time text's line was read, at or after since, looking every 10 ms; None once
        WAIT_AT_MOST passed."""
        while time.monotonic() - since < WAIT_AT_MOST:
            found = self.first(text, since)
            if found is not None:
                return found
            self.run("wait 10")
        return self.first(text, since)


def reached_clients(console, sent):
    """The clients' datagrams that reached the engine, once they reach sent (or after a second):
    the clients play on, so waiting for the count to settle would count later ones too."""
    got = capacity.clients_received(console)
    for _ in range(40):
        if got >= sent:
            break
        console.run("wait 25")
        got = capacity.clients_received(console)
    return got


class Queries:
    """The server-info queries, one flood after another (a flood lasts 600 s at most) until
    stop()."""

    def __init__(self, binary, port):
        self.binary = binary
        self.port = port
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.send)

    def send(self):
        while not self.stopping.is_set():
            queries = flood(self.binary, self.port, QUERY_SOURCES, QUERY_FIRST, 600, QUERY_RATE, 1, ("--junk", "a2s"))
            while queries.poll() is None and not self.stopping.wait(0.1):
                pass
            if queries.poll() is None:
                queries.terminate()
            queries.communicate()

    def stop(self):
        self.stopping.set()
        self.thread.join()


def flood(binary, port, sources, first, seconds, rate, batch, kind):
    count = 100_000_000 if rate == 0 else max(1, int(rate * seconds))
    return subprocess.Popen(harness.flood_command(binary, port, sources, count, None, rate, first, seconds, batch) +
                            list(kind), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main():
    seconds = seconds_wanted()
    print("=== Building the release tree (build/release-linux)", flush=True)
    subprocess.run(["bash", os.path.join(ROOT, "scripts/build.sh"), "release-linux", "--target", "testbed", "flood",
                    "quenchline"], check=True, stdout=subprocess.DEVNULL)
    bin_dir = os.path.join(ROOT, "build/release-linux/bin")
    flood_binary = os.path.join(bin_dir, "flood")
    game = tempfile.mkdtemp(prefix="soak-attack-")
    failures = []
    figures = {}

    def check(description, ok):
        print(f"  {'ok' if ok else 'FAILED'}: {description}", flush=True)
        if not ok:
            failures.append(description)

    testbed = harness.Testbed(os.path.join(bin_dir, "testbed"), game)
    console = Console(testbed)
    clients = queries = None
    try:
        console.run(f"plugin_load {bin_dir}/quenchline", "qln_kernel 1", "qln_players 1")
        console.run(*(f"client_connect {address}:{capacity.CLIENT_PORT}" for address in
                      capacity.client_addresses()))
        connected, _ = harness.clients_line(console.run("net_stats"))
        check(f"{capacity.CLIENTS} clients connected", connected == capacity.CLIENTS)
        console.run("net_stats reset")
        clients = Clients(testbed.port)
        clients.thread.start()
        # The queries run through the calm part and every flood after it.
        queries = Queries(flood_binary, testbed.port)
        queries.thread.start()

        print(f"=== The calm part: {capacity.CLIENTS} clients at {capacity.CLIENT_RATE}/s each, server-info queries at "
              f"{QUERY_RATE}/s from {QUERY_SOURCES} addresses, for {seconds} s", flush=True)
        calm_start = time.monotonic()
        next_report = calm_start + 60
        while time.monotonic() - calm_start < seconds:
            console.run()
            if time.monotonic() >= next_report:
                print(f"  {time.monotonic() - calm_start:.0f} s: attack mode "
                      f"{'seen' if console.first('attack mode on', calm_start) else 'not seen'}", flush=True)
                next_report += 60
            time.sleep(LOOK_EVERY)
        status = console.run("qln_status")
        calm_sent = clients.sent[0]
        calm_received = reached_clients(console, calm_sent)
        figures["calm"] = (seconds, calm_sent, calm_received)
        check(f"attack mode never on in {seconds} s of calm", console.first("attack mode on", calm_start) is None)
        check("the status says attack mode is off", "Attack mode off;" in status)
        check(f"every client datagram of the calm part reached the engine ({calm_received} of {calm_sent})",
              calm_received >= calm_sent)

        print(f"=== Floods from {FLOOD_SOURCES} sources by {FLOOD_SENDERS} senders at their most, "
              f"{FLOOD_SECONDS:.0f} s each", flush=True)
        for name, kind in FLOODS:
            started = time.monotonic()
            senders = [flood(flood_binary, testbed.port, FLOOD_SOURCES // FLOOD_SENDERS,
                             FLOOD_FIRST + i * (FLOOD_SOURCES // FLOOD_SENDERS), FLOOD_SECONDS, 0, harness.FLOOD_BATCH,
                             kind) for i in range(FLOOD_SENDERS)]
            on = console.wait_for(ATTACK_ON, started)
            while any(s.poll() is None for s in senders):
                console.run("wait 10")
            ended = time.monotonic()
            offered = capacity.offered_by(senders)
            off = console.wait_for(ATTACK_OFF, ended)
            enter = None if on is None else on - started
            leave = None if off is None else off - ended
            figures[name] = (offered, enter, leave)
            shown = lambda value: "never" if value is None else f"{value:.2f} s"  # noqa: E731
            print(f"  {name} at {offered / 1000:,.0f}k/s: attack mode on after {shown(enter)}, off {shown(leave)} "
                  f"after the flood's end", flush=True)
            check(f"{name}: attack mode on within {ENTER_AT_MOST:.0f} s", enter is not None and enter <= ENTER_AT_MOST)
            check(f"{name}: attack mode off within {EXIT_AT_MOST} s of the flood's end",
                  leave is not None and leave <= EXIT_AT_MOST)
        clients.stop()
        clients_sent = clients.sent[0]
        clients = None
        figures["all"] = (clients_sent, reached_clients(console, clients_sent))
    finally:
        if clients is not None:
            clients.stop()
        if queries is not None:
            queries.stop()
        testbed.quit()
        shutil.rmtree(game, ignore_errors=True)

    print("=== Summary")
    calm_seconds, calm_sent, calm_received = figures["calm"]
    print(f"  calm: {calm_seconds} s; clients' datagrams {calm_received} of {calm_sent} reached the engine")
    for name, _ in FLOODS:
        offered, enter, leave = figures[name]
        print(f"  {name} at {offered / 1000:,.0f}k/s: on after {enter if enter is None else round(enter, 2)} s, "
              f"off {leave if leave is None else round(leave, 2)} s after its end")
    sent, received = figures["all"]
    print(f"  clients over the whole run, floods included: {received} of {sent} datagrams reached the engine")
    if failures:
        print(f"soak-attack: {len(failures)} check(s) failed: " + "; ".join(failures))
        return 1
    print("soak-attack: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
