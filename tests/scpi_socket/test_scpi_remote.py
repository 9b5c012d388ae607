#!/usr/bin/python3
"""The panel as a lab's script reaches it: pyvisa with its pure-Python backend against
zelk-panel-sim --remote, offscreen, on a free loopback port. The bus is read back from the
panel's trace file: every line the panel wrote to the controller is there.

Usage: test_scpi_remote.py PATH-TO-zelk-panel-sim
"""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

try:
    import pyvisa
except ImportError:
    print("pyvisa is not installed (tools/setup installs python3-pyvisa and python3-pyvisa-py)")
    sys.exit(77)

PANEL = None


class Panel:
    """zelk-panel-sim with --remote on a free port and a trace of its bus."""

    def __init__(self, address="0"):
        self.dir = tempfile.TemporaryDirectory()
        self.trace = os.path.join(self.dir.name, "trace.txt")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.process = subprocess.Popen(
            [PANEL, "--no-view", "--remote", address, "--trace", self.trace],
            stderr=subprocess.PIPE, text=True, env=env)
        self.announcement = ""
        found = None
        for _ in range(20):  # Qt may say something of its own first
            self.announcement = self.process.stderr.readline()
            found = re.search(r"SCPI commands on [0-9.]+:(\d+)", self.announcement)
            if found or not self.announcement:
                break
        if not found:
            self.process.kill()
            raise RuntimeError("no SCPI announcement: " + self.announcement)
        self.port = int(found.group(1))
        # Whatever else it writes is read, so that it never waits on the pipe.
        self.rest = []
        self.reader = threading.Thread(target=lambda: self.rest.extend(self.process.stderr),
                                       daemon=True)
        self.reader.start()

    def resource(self, timeout_ms=30000):
        rm = pyvisa.ResourceManager("@py")
        inst = rm.open_resource(f"TCPIP0::127.0.0.1::{self.port}::SOCKET",
                                read_termination="\n", write_termination="\n",
                                timeout=timeout_ms)
        inst.encoding = "utf-8"  # the status text of STAT? is the panel's own
        return inst

    def raw(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return s

    def lines_written(self):
        """The command lines the panel wrote to the controller, in order."""
        with open(self.trace, encoding="utf-8", errors="replace") as f:
            return re.findall(r'ibwrt\(\d+, "([^"]*)\\r\\n"', f.read())

    def moves_written(self):
        return [l for l in self.lines_written() if not re.fullmatch(r"A\d\?(IB|IA|S)", l)]

    def descriptors(self):
        return len(os.listdir(f"/proc/{self.process.pid}/fd"))

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.reader.join(10)
        self.process.stderr.close()
        self.dir.cleanup()


def ask(sock, line):
    sock.sendall(line.encode("ascii", "surrogateescape") + b"\n")
    reply = b""
    while not reply.endswith(b"\n"):
        chunk = sock.recv(4096)
        if not chunk:
            break
        reply += chunk
    return reply.decode("utf-8").strip()


class SharedPanel(unittest.TestCase):
    """One panel for the cases that leave it at rest."""

    @classmethod
    def setUpClass(cls):
        cls.panel = Panel()
        cls.inst = cls.panel.resource()

    @classmethod
    def tearDownClass(cls):
        cls.inst.close()
        cls.panel.end()

    def setUp(self):
        self.inst.write("*CLS")

    def position(self):
        return int(self.inst.query("POS?"))

    def test_a_scan_of_ten_points_ends_at_the_right_position(self):
        start = self.position()
        seen = []
        for _ in range(10):
            self.inst.write("MOVE:REL 10")
            self.assertEqual(self.inst.query("*OPC?"), "1")
            seen.append(self.position())
        self.assertEqual(seen, [start + 10 * (i + 1) for i in range(10)])
        self.assertEqual(self.inst.query("SYST:ERR?"), '0,"No error"')
        self.assertEqual(self.inst.query("STAT?"), 'IDLE,"停止"')

    def test_an_absolute_move_and_the_origin_return(self):
        for target in (250, -30, 400):
            self.inst.write(f"MOVE:ABS {target}")
            self.assertEqual(self.inst.query("*OPC?"), "1")
            self.assertEqual(self.position(), target)
        # Searching CCW from the CW side of the origin meets the sensor on the way.
        self.inst.write("HOME 2")
        self.assertEqual(self.inst.query("MOVING?"), "1")
        self.assertEqual(self.inst.query("*OPC?"), "1")
        self.assertEqual(self.inst.query("STAT?"), 'ORIGIN,"原点検出"')
        self.assertEqual(self.position(), 0)
        self.assertEqual(self.inst.query("SYST:ERR?"), '0,"No error"')

    def test_a_second_client_may_query_but_not_move(self):
        other = self.panel.resource()
        try:
            before = self.panel.moves_written()
            other.write("MOVE:REL 10")
            self.assertEqual(other.query("SYST:ERR?"),
                             '-203,"Command protected; another client controls the panel"')
            self.assertEqual(other.query("*IDN?"), "ZELK,zelk-panel-sim,0," +
                             self.inst.query("*IDN?").split(",")[3])
            self.assertEqual(self.panel.moves_written(), before)
        finally:
            other.close()

    def test_bad_input_queues_one_error_sends_nothing_and_the_connection_stays(self):
        cases = [
            (b"A" * 5000, "-223"),
            (b"MOVE:REL 1\xc3\xa9", "-101"),
            (b"MOVE:REL 1\x00", "-101"),
            (b"FROB 1", "-113"),
            (b"MOVE:REL", "-109"),
            (b"MOVE:REL ten", "-104"),
            (b"MOVE:REL 1e3", "-104"),
            (b"MOVE:REL 99999999999", "-222"),
            (b"MOVE:ABS 9000000", "-222"),
            (b"SPEED:DRIVE 1000000", "-222"),
            (b"HOME 7", "-222"),
            (b"AXIS 0", "-222"),
        ]
        before = self.panel.moves_written()
        for line, code in cases:
            with self.subTest(line=line[:30]):
                self.inst.write_raw(line + b"\r\n")
                self.assertEqual(self.inst.query("*OPC?"), "1")
                error = self.inst.query("SYST:ERR?")
                self.assertTrue(error.startswith(code + ","), error)
                self.assertEqual(self.inst.query("SYST:ERR?"), '0,"No error"')
        self.assertEqual(self.panel.moves_written(), before)
        self.assertEqual(self.inst.query("SPEED:DRIVE?"), "1000")

    def test_a_thousand_connections_and_a_line_cut_short_leave_no_descriptor(self):
        self.inst.query("*OPC?")
        # The query-only slots fill and empty as fast as a client can open them.
        time.sleep(0.2)
        before = self.panel.descriptors()
        moves = self.panel.moves_written()
        for i in range(1000):
            s = socket.create_connection(("127.0.0.1", self.panel.port))
            if i % 2:
                s.sendall(b"MOVE:REL 10")  # and no line end
            s.close()
        deadline = time.time() + 10
        while self.panel.descriptors() != before and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.panel.descriptors(), before)
        self.assertEqual(self.panel.moves_written(), moves)
        self.assertEqual(self.inst.query("*IDN?").split(",")[1], "zelk-panel-sim")

    def test_a_client_that_sends_without_reading_is_not_read_from(self):
        flood = self.panel.raw()
        flood.settimeout(3)
        chunk = b"*IDN?\n" * 10000
        sent = 0
        try:
            while sent < 200 * len(chunk):
                sent += flood.send(chunk)
        except socket.timeout:
            pass
        # The panel stopped reading it long before 12 MB, and serves the others meanwhile.
        self.assertLess(sent, 200 * len(chunk))
        self.assertEqual(self.inst.query("AXIS?"), "1")
        flood.close()


class PanelEnds(unittest.TestCase):
    """Cases that end their own panel."""

    def test_a_termination_during_a_remote_move_stops_it_and_answers_the_opc(self):
        panel = Panel()
        try:
            sock = panel.raw()
            ask(sock, "*IDN?")
            sock.sendall(b"SPEED:DRIVE 100\nMOVE:REL 20000\n")
            self.assertEqual(ask(sock, "MOVING?"), "1")
            sock.sendall(b"*OPC?\n")
            time.sleep(0.5)
            panel.process.send_signal(signal.SIGTERM)
            self.assertEqual(sock.recv(100), b"1\n")
            self.assertEqual(panel.process.wait(10), 128 + signal.SIGTERM)
            moves = panel.moves_written()
            self.assertEqual(moves[-2:], ["A1#L100R200F100P20000UG", "E"])
            sock.close()
        finally:
            panel.end()

    def test_a_bind_beyond_loopback_warns_once(self):
        panel = Panel("0.0.0.0:0")
        try:
            self.assertIn("warning", panel.announcement)
            self.assertIn("firewall", panel.announcement)
        finally:
            panel.end()


if __name__ == "__main__":
    PANEL = sys.argv.pop(1)
    unittest.main(verbosity=2)
