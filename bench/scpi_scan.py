#!/usr/bin/python3
"""A lab's scan through the panel's SCPI service beside the same scan by a plain script that
talks to the GPIB adapter itself, both over the emulated adapter at one round-trip latency:

    scpi_scan.py ZELK_ADAPTER_SIM ZELK_PANEL LATENCY_MS [POINTS]

Each point moves 10 pulses, waits for the move's end and reads the position. The panel's path
is pyvisa (pure-Python backend) -> zelk-panel --remote -> the adapter driver -> the adapter; the
direct script writes the move line, tests the SRQ line until the controller requests service,
polls the status byte and reads the position. Prints the mean and median time per point of both, their
difference in round trips of the adapter (measured here: ++srq) and their ratio.
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

import pyvisa

MOVE = "A1#L100R200F1000P10UG"


def start_adapter(sim, latency_ms):
    process = subprocess.Popen([sim, "--tcp", "0", "--latency", str(latency_ms)],
                               stdout=subprocess.PIPE, text=True)
    address = process.stdout.readline().strip()
    return process, int(address.rsplit(":", 1)[1])


class Adapter:
    """The direct script's end: one TCP connection to the adapter, lines in and out."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.write("++mode 1\n++auto 0\n++eoi 1\n++eos 0\n++eot_enable 0\n++addr 7\n"
                   "++read_tmo_ms 1000\n")

    def write(self, text):
        self.sock.sendall(text.encode("latin-1"))

    def line(self):
        while b"\n" not in self.buffer:
            self.buffer += self.sock.recv(4096)
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.rstrip(b"\r").decode("latin-1")

    def ask(self, text):
        self.write(text)
        return self.line()


def direct_scan(port, points):
    adapter = Adapter(port)
    trips = []
    for _ in range(20):
        start = time.perf_counter()
        adapter.ask("++srq\n")
        trips.append(time.perf_counter() - start)
    adapter.ask("++spoll 7\n")  # a request left from before
    times = []
    positions = []
    for _ in range(points):
        start = time.perf_counter()
        adapter.write(MOVE + "\n")
        while adapter.ask("++srq\n") != "1":
            pass
        adapter.ask("++spoll 7\n")
        positions.append(int(adapter.ask("A1?S\n++read 10\n")))
        times.append(time.perf_counter() - start)
    adapter.sock.close()
    return times, statistics.median(trips), positions


def panel_scan(panel, port, points):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=os.environ.get("XDG_RUNTIME_DIR", tempfile.gettempdir()))
    process = subprocess.Popen([panel, "--adapter", f"127.0.0.1:{port}", "--remote", "0"],
                               stderr=subprocess.PIPE, text=True, env=env)
    found = None
    while not found:
        line = process.stderr.readline()
        if not line:
            raise RuntimeError("the panel did not announce its SCPI port")
        found = re.search(r"SCPI commands on [0-9.]+:(\d+)", line)
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(f"TCPIP0::127.0.0.1::{found.group(1)}::SOCKET",
                            read_termination="\n", write_termination="\n", timeout=30000)
    inst.query("*OPC?")
    times = []
    positions = []
    for _ in range(points):
        start = time.perf_counter()
        inst.write("MOVE:REL 10")
        inst.query("*OPC?")
        positions.append(int(inst.query("POS?")))
        times.append(time.perf_counter() - start)
    errors = inst.query("SYST:ERR?")
    inst.close()
    process.terminate()
    process.wait(10)
    process.stderr.close()
    if errors != '0,"No error"':
        raise RuntimeError("the panel reported " + errors)
    return times, positions


def main():
    sim, panel, latency = sys.argv[1], sys.argv[2], float(sys.argv[3])
    points = int(sys.argv[4]) if len(sys.argv) > 4 else 100
    adapter, port = start_adapter(sim, latency)
    try:
        direct, trip, direct_positions = direct_scan(port, points)
    finally:
        adapter.terminate()
        adapter.wait(10)
    adapter, port = start_adapter(sim, latency)
    try:
        through_panel, panel_positions = panel_scan(panel, port, points)
    finally:
        adapter.terminate()
        adapter.wait(10)
    steps = [b - a for a, b in zip(panel_positions, panel_positions[1:])]
    assert all(s == 10 for s in steps) and len(panel_positions) == points, panel_positions
    assert len(direct_positions) == points
    for name, pick in (("mean", statistics.mean), ("median", statistics.median)):
        a, b = pick(direct), pick(through_panel)
        print(f"latency {latency:g} ms, round trip {trip * 1e3:.2f} ms, {name} per point: "
              f"direct {a * 1e3:.2f} ms, through the panel {b * 1e3:.2f} ms, difference "
              f"{(b - a) / trip:.2f} round trips (target <= 4), ratio {b / a:.2f}")


if __name__ == "__main__":
    main()
