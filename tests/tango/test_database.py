"""The panel's device registered with a TANGO database, as across hosts: MariaDB and the
database server on loopback ports of their own, started and ended here by process id; a
client that knows only the device's name."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from tango_panel import Panel, free_port, scan, settle, wait_for

PANEL = sys.argv.pop(1)
SERVER = "zelk-panel-sim/test"
DEVICE = "test/zelk/db"
# What tango-db ships to create its database.
SCHEMA = "/usr/share/dbconfig-common/data/tango-db/install/mysql"
DATABASEDS = "/usr/lib/tango/DataBaseds"


def program(name):
    return shutil.which(name) or shutil.which(name, path="/usr/sbin:/usr/bin")


class Services:
    """MariaDB on a data directory of its own, and DataBaseds on it; nothing of the system's."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.processes = []
        self.sql_port = free_port()
        self.tango_host = f"127.0.0.1:{free_port()}"
        as_user = ["--user=root"] if os.geteuid() == 0 else []
        data = os.path.join(scratch, "data")
        subprocess.run([program("mariadb-install-db"), "--no-defaults", f"--datadir={data}",
                        "--auth-root-authentication-method=normal", "--skip-test-db",
                        *as_user], check=True, capture_output=True)
        self.start([program("mariadbd"), "--no-defaults", f"--datadir={data}", *as_user,
                    "--bind-address=127.0.0.1", f"--port={self.sql_port}",
                    f"--socket={os.path.join(scratch, 'sql.sock')}",
                    f"--pid-file={os.path.join(scratch, 'sql.pid')}"])
        client = [program("mariadb"), "--no-defaults", "-h127.0.0.1", f"-P{self.sql_port}",
                  "-uroot"]
        wait_for(lambda: subprocess.run(client + ["-e", "SELECT 1"],
                                        capture_output=True).returncode == 0, "MariaDB")
        subprocess.run(client + ["-e", "CREATE DATABASE tango"], check=True)
        with open(SCHEMA, encoding="utf-8") as schema:
            subprocess.run(client + ["tango"], stdin=schema, check=True, capture_output=True)
        env = dict(os.environ, MYSQL_HOST=f"127.0.0.1:{self.sql_port}", MYSQL_USER="root",
                   MYSQL_PASSWORD="", MYSQL_DATABASE="tango", TANGO_HOST=self.tango_host)
        self.start([DATABASEDS, "2", "-ORBendPoint", f"giop:tcp:{self.tango_host}"], env)
        wait_for(lambda: self.admin("--ping-database").returncode == 0, "DataBaseds")

    def start(self, command, env=None):
        self.processes.append(subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))

    def admin(self, *arguments):
        return subprocess.run(["tango_admin", *arguments], capture_output=True,
                              env=dict(os.environ, TANGO_HOST=self.tango_host))

    def end(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait(timeout=30)


class DeviceWithDatabase(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="zelk-tango-db-")
        self.services = Services(self.scratch)
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.addCleanup(self.services.end)

    def test_a_client_finds_the_device_by_name_and_scans(self):
        registered = self.services.admin("--add-server", SERVER, "ZelkMotor", DEVICE)
        self.assertEqual(registered.returncode, 0, registered.stderr)
        env = dict(os.environ, TANGO_HOST=self.services.tango_host)
        panel = Panel(PANEL, ["--tango", DEVICE, "--tango-instance", "test"], env)
        try:
            os.environ["TANGO_HOST"] = self.services.tango_host
            import tango

            database = tango.Database()
            wait_for(lambda: database.get_device_info(DEVICE).exported, "the device's export")
            device = tango.DeviceProxy(DEVICE)
            device.DriveSpeed = 20000
            scan(self, device)
            self.assertEqual(settle(device), tango.DevState.ON)
        finally:
            status, output = panel.end()
        self.assertEqual(status, 128 + 15, output)
        # Ended as a device server ends: the database no longer has it exported.
        self.assertFalse(database.get_device_info(DEVICE).exported)

    def test_a_device_the_database_does_not_list_ends_the_panel(self):
        # A server of another device; a server the database does not know (TANGO's own
        # message, and its exit status).
        self.services.admin("--add-server", "zelk-panel-sim/other", "ZelkMotor", "test/zelk/x")
        cases = [
            ("other", 1, "register it with tango_admin --add-server zelk-panel-sim/other "
                         f"ZelkMotor {DEVICE}"),
            ("unknown", 255, "The device server zelk-panel-sim/unknown is not defined in database"),
        ]
        env = dict(os.environ, TANGO_HOST=self.services.tango_host)
        for instance, status, text in cases:
            with self.subTest(instance=instance):
                panel = Panel(PANEL, ["--tango", DEVICE, "--tango-instance", instance], env)
                output, _ = panel.process.communicate(timeout=30)
                self.assertEqual(panel.process.returncode, status, output)
                self.assertIn(text, output)


if __name__ == "__main__":
    unittest.main()
