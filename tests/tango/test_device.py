"""The panel's TANGO device without a database, as a facility's client sees it."""

import os
import signal
import subprocess
import sys
import threading
import unittest

import tango

from tango_panel import Panel, connect, free_port, panel_text, scan, settle, wait_for

PANEL = sys.argv.pop(1)
DEVICE = "test/zelk/1"


class DeviceWithoutDatabase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        port = free_port()
        env = {k: v for k, v in os.environ.items() if k != "TANGO_HOST"}
        cls.panel = Panel(PANEL, ["--tango", DEVICE, "--tango-port", str(port)], env)
        try:
            cls.device = connect(f"tango://127.0.0.1:{port}/{DEVICE}#dbase=no")
            # Fast moves keep the test short; the write is the panel's own entry.
            cls.device.DriveSpeed = 20000
        except BaseException:
            cls.panel.end()
            raise

    @classmethod
    def tearDownClass(cls):
        status, output = cls.panel.end()
        # The panel's termination handling, not TANGO's signal thread, ended the program.
        assert status == 128 + 15, (status, output)

    def test_attributes_read_what_the_panel_shows(self):
        d = self.device
        self.assertEqual(d.state(), tango.DevState.ON)
        self.assertEqual(d.status(), "停止")
        self.assertEqual((d.Axis, d.InitialSpeed, d.Rate, d.DriveSpeed), (1, 100, 200, 20000))
        self.assertEqual((d.CwLimit, d.CcwLimit, d.OriginSensor), (False, False, False))

    def test_a_scan_of_relative_moves_polling_state(self):
        scan(self, self.device)

    def test_writing_position_moves_there(self):
        self.device.Position = 1234
        self.assertEqual(settle(self.device), tango.DevState.ON)
        self.assertEqual(self.device.Position, 1234)

    def test_home_and_set_position(self):
        self.device.SetPosition(5000)
        self.assertEqual(self.device.Position, 5000)
        self.device.Home(1)
        self.assertEqual(settle(self.device), tango.DevState.ON)
        self.assertTrue(self.device.OriginSensor)
        self.assertEqual(self.device.status(), "原点検出")

    def test_refusals_carry_the_panels_reason_and_send_nothing(self):
        d = self.device
        cases = [
            (lambda: setattr(d, "InitialSpeed", 5), "ZELK_BadValue", "初速度が不正です"),
            (lambda: setattr(d, "Rate", 10000), "ZELK_BadValue", "加減速レートが不正です"),
            (lambda: setattr(d, "DriveSpeed", 0), "ZELK_BadValue", "駆動速度が不正です"),
            (lambda: d.SetPosition(8000001), "ZELK_BadValue", "ポジションの入力が間違っています。"),
            (lambda: setattr(d, "Axis", 7), "ZELK_BadValue",
             "The value must be 1 to 6; nothing was sent"),
            (lambda: d.Home(0), "ZELK_BadValue", "The value must be 1 to 6; nothing was sent"),
        ]
        for action, reason, text in cases:
            with self.subTest(reason=reason, text=text):
                with self.assertRaises(tango.DevFailed) as caught:
                    action()
                self.assertEqual(caught.exception.args[0].reason, reason)
                self.assertEqual(panel_text(caught.exception), text)
        self.assertEqual((d.InitialSpeed, d.Rate, d.DriveSpeed, d.Axis), (100, 200, 20000, 1))
        self.assertEqual(d.state(), tango.DevState.ON)

    def test_a_move_while_one_is_awaited_is_refused(self):
        d = self.device
        start = d.Position
        d.MoveRelative(4000)
        with self.assertRaises(tango.DevFailed) as caught:
            d.MoveRelative(10)
        self.assertEqual(caught.exception.args[0].reason, "ZELK_MoveAwaited")
        self.assertEqual(settle(d), tango.DevState.ON)
        self.assertEqual(d.Position, start + 4000)

    def test_state_change_events_show_moving_then_on(self):
        seen = []
        arrived = threading.Event()

        def pushed(event):
            if not event.err:
                seen.append(event.attr_value.value)
                if seen[-1] == tango.DevState.ON and tango.DevState.MOVING in seen:
                    arrived.set()

        d = self.device
        subscription = d.subscribe_event("State", tango.EventType.CHANGE_EVENT, pushed)
        try:
            wait_for(lambda: seen, "the first event")
            d.MoveRelative(500)
            self.assertTrue(arrived.wait(20), seen)
        finally:
            d.unsubscribe_event(subscription)
        self.assertEqual(seen[0], tango.DevState.ON)
        self.assertEqual(seen[-2:], [tango.DevState.MOVING, tango.DevState.ON])


def tangos_signal_thread(pid):
    """The thread TANGO waits for signals on: the one that blocks nearly every signal but, in
    its wait, not SIGTERM."""
    for tid in map(int, os.listdir(f"/proc/{pid}/task")):
        with open(f"/proc/{pid}/task/{tid}/status", encoding="ascii") as status:
            blocked = int(next(l for l in status if l.startswith("SigBlk:")).split()[1], 16)
        if tid != pid and blocked != 0 and not blocked & (1 << (signal.SIGTERM - 1)):
            return tid
    raise AssertionError("no signal thread of TANGO's")


class TerminationSignals(unittest.TestCase):
    def test_one_that_tangos_signal_thread_takes_ends_the_panel_as_its_own(self):
        env = {k: v for k, v in os.environ.items() if k != "TANGO_HOST"}
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=number.name):
                port = free_port()
                panel = Panel(PANEL, ["--tango", DEVICE, "--tango-port", str(port)], env)
                try:
                    connect(f"tango://127.0.0.1:{port}/{DEVICE}#dbase=no")
                    # A signal sent to that thread's id is delivered to it first.
                    os.kill(tangos_signal_thread(panel.process.pid), number)
                    panel.process.wait(timeout=20)
                finally:
                    status, output = panel.end() if panel.process.poll() is None else (
                        panel.process.returncode, panel.process.communicate()[0])
                self.assertEqual(status, 128 + number, output)


class WrongOptions(unittest.TestCase):
    def test_end_the_program_with_one_line(self):
        env = {k: v for k, v in os.environ.items() if k != "TANGO_HOST"}
        env["QT_QPA_PLATFORM"] = "offscreen"
        # A wrong value ends it before any window; what the values ask together, when the
        # device is to be served.
        cases = [
            (["--tango", "zelk/motor"], 2,
             "zelk-panel-sim: Bad value 'zelk/motor' for '--tango': a device name is "
             "domain/family/member, such as zelk/motor/1. Try 'zelk-panel-sim --help'.\n"),
            (["--tango", "zelk/motor/1", "--tango-port", "70000"], 2,
             "zelk-panel-sim: Bad value '70000' for '--tango-port': [ADDR:]PORT, such as 10000 "
             "or 192.0.2.5:10000. Try 'zelk-panel-sim --help'.\n"),
            (["--tango", "zelk/motor/1"], 1,
             "zelk-panel-sim: --tango: needs --tango-port PORT when TANGO_HOST names no "
             "database\n"),
        ]
        for arguments, status, line in cases:
            with self.subTest(arguments=arguments):
                ended = subprocess.run([PANEL, "--no-view", *arguments], env=env,
                                       capture_output=True, text=True, timeout=30)
                self.assertEqual((ended.returncode, ended.stdout), (status, ""))
                self.assertIn(line, ended.stderr)


if __name__ == "__main__":
    unittest.main()
