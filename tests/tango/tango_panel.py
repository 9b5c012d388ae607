"""What the TANGO tests share: the panel started with its device, and a facility's scan."""

import os
import signal
import socket
import subprocess
import time

import tango

SETTLE_S = 20.0


def free_port():
    """A loopback port nobody listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, what, limit_s=SETTLE_S):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError(f"{what} did not happen within {limit_s} s")


class Panel:
    """zelk-panel-sim without a display, serving its device; ended by SIGTERM, as a session's
    end would, and expected to end through the panel's own termination handling."""

    def __init__(self, panel, arguments, env=None):
        environment = dict(os.environ if env is None else env)
        environment["QT_QPA_PLATFORM"] = "offscreen"
        self.process = subprocess.Popen(
            [panel, "--no-view", *arguments], env=environment,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def end(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            output, _ = self.process.communicate(timeout=SETTLE_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            raise
        return self.process.returncode, output


def connect(name):
    """A proxy once the device answers."""
    proxy = tango.DeviceProxy(name)

    def answers():
        try:
            proxy.ping()
            return True
        except tango.DevFailed:
            return False

    wait_for(answers, f"the device {name} answering")
    return proxy


def settle(device):
    """Polls State until the move is over, as scan software does; the state it ends in."""
    wait_for(lambda: device.state() != tango.DevState.MOVING, "the end of the move")
    return device.state()


def panel_text(error):
    """A TANGO error's description as the panel wrote it (UTF-8; PyTango reads it as Latin-1)."""
    return error.args[0].desc.encode("latin-1").decode("utf-8")


def scan(test, device, points=5, step=100):
    """A scan of relative moves, each awaited by polling State until ON."""
    start = device.Position
    for point in range(1, points + 1):
        device.MoveRelative(step)
        test.assertEqual(device.state(), tango.DevState.MOVING)
        test.assertEqual(settle(device), tango.DevState.ON)
        test.assertEqual(device.Position, start + point * step)
