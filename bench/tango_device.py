"""The panel's TANGO device beside the reference device TangoTest, in one run on this machine:
an attribute read (Position / long_scalar) and a command with a long argument
(MoveRelative(0) / DevLong(0)), each timed per call from a PyTango client.

    /usr/bin/python3 bench/tango_device.py PATH/TO/zelk-panel-sim
"""

import os
import statistics
import subprocess
import sys
import time

import tango

# The panel's port and the wait for a device to answer, as the TANGO tests have them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "tango"))
from tango_panel import connect, free_port  # noqa: E402

TANGOTEST = "/usr/lib/tango/TangoTest"
READS = 3000
COMMANDS = 300


def per_call(calls, count):
    """Seconds per call of each of `calls` ((call, untimed after it) pairs), taken in turn so
    that every one meets the same load of the machine."""
    times = [[] for _ in calls]
    for _ in range(count):
        for (call, after), figures in zip(calls, times):
            start = time.perf_counter()
            call()
            figures.append(time.perf_counter() - start)
            if after:
                after()
    return times


def settle(device):
    while device.state() == tango.DevState.MOVING:
        pass


def report(what, panel, reference):
    p, r = statistics.median(panel), statistics.median(reference)
    print(f"{what}: panel {p * 1e6:.0f} us, TangoTest {r * 1e6:.0f} us (median of {len(panel)}); "
          f"ratio {p / r:.2f} (target <= 2); means {statistics.mean(panel) * 1e6:.0f} / "
          f"{statistics.mean(reference) * 1e6:.0f} us")


def main():
    panel_port, test_port = free_port(), free_port()
    env = {k: v for k, v in os.environ.items() if k != "TANGO_HOST"}
    env["QT_QPA_PLATFORM"] = "offscreen"
    processes = [
        subprocess.Popen([sys.argv[1], "--no-view", "--tango", "bench/zelk/1", "--tango-port",
                          str(panel_port)], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL),
        subprocess.Popen([TANGOTEST, "bench", "-nodb", "-dlist", "bench/test/1", "-ORBendPoint",
                          f"giop:tcp:127.0.0.1:{test_port}"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
    ]
    try:
        panel = connect(f"tango://127.0.0.1:{panel_port}/bench/zelk/1#dbase=no")
        reference = connect(f"tango://127.0.0.1:{test_port}/bench/test/1#dbase=no")
        reads = [(lambda: panel.read_attribute("Position"), None),
                 (lambda: reference.read_attribute("long_scalar"), None)]
        per_call(reads, 200)  # warm-up
        report("attribute read", *per_call(reads, READS))
        commands = [(lambda: panel.command_inout("MoveRelative", 0), lambda: settle(panel)),
                    (lambda: reference.command_inout("DevLong", 0), None)]
        per_call(commands, 20)
        report("command with a long", *per_call(commands, COMMANDS))
    finally:
        for process in processes:
            process.terminate()
            process.wait(timeout=20)


if __name__ == "__main__":
    main()
