"""Drives a program through AT-SPI, as a screen reader or an automation tool would.

Session() starts a private desktop for one test: an X server on a free display, a D-Bus session
bus and the accessibility bus launcher; everything is stopped by its process id when it ends.
The helpers below find an application by process id, a control by role and name, press it and
read its name and text. Every call goes to the application itself: nothing is answered from the
client's cache, so a slow answer means a slow application.
"""

import os
import shutil
import signal
import subprocess
import time
import traceback

LAUNCHER_PATHS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")

# How long one call may take before libatspi gives up: long enough that a stalled application
# is measured, not cut off.
CALL_TIMEOUT_MS = 20000


class Error(Exception):
    pass


def _read_line(fd, timeout):
    """One line written by a child on a pipe (a display number, a bus address)."""
    deadline = time.monotonic() + timeout
    data = b""
    os.set_blocking(fd, False)
    while not data.endswith(b"\n"):
        if time.monotonic() > deadline:
            raise Error("no answer on the start-up pipe within %d s" % timeout)
        try:
            chunk = os.read(fd, 256)
        except BlockingIOError:
            time.sleep(0.02)
            continue
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


def _descendants(pid):
    """Process ids of every descendant of pid, children first."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError):
            continue
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _stop(process, timeout=5):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Session:
    """A private X server, session bus and accessibility bus. Use it with `with`."""

    def __init__(self):
        self.display = None
        self.bus_address = None
        self._xvfb = None
        self._bus = None
        self._launcher = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _start(self):
        # The server picks a free display and says which.
        r, w = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.display = ":" + _read_line(r, 30)

        r, w = os.pipe()
        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % w],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.bus_address = _read_line(r, 30)

        # This process talks to the same buses as the program under test.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

        launcher = next((p for p in LAUNCHER_PATHS if os.access(p, os.X_OK)), None)
        if launcher is None:
            raise Error("at-spi-bus-launcher is not installed (package at-spi2-core)")
        self._launcher = subprocess.Popen([launcher, "--launch-immediately", "--a11y=1"],
                                          env=self.environment(), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        self._wait_for_accessibility_bus()

        import pyatspi
        from gi.repository import Atspi
        Atspi.set_timeout(CALL_TIMEOUT_MS, 30000)
        self.pyatspi = pyatspi
        self.Atspi = Atspi

    def _wait_for_accessibility_bus(self):
        from gi.repository import Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        bus = Gio.DBusConnection.new_for_address_sync(self.bus_address, flags, None, None)
        deadline = time.monotonic() + 30
        while True:
            try:
                reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                      None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
                if reply.unpack()[0]:
                    break
            except GLib.Error:
                pass
            if self._launcher.poll() is not None or time.monotonic() > deadline:
                raise Error("the accessibility bus did not start")
            time.sleep(0.05)
        bus.close_sync(None)

    def environment(self, **extra):
        """The environment for a program that should be reachable through AT-SPI."""
        env = dict(os.environ)
        env.update(DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus_address,
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   NO_AT_BRIDGE="0")
        env.update(extra)
        return env

    def stop(self):
        if self._launcher is not None:
            # The accessibility bus and its registry, while they are still the launcher's.
            children = _descendants(self._launcher.pid) if self._launcher.poll() is None else []
            _stop(self._launcher)
            for pid in children:
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        _stop(self._bus)
        _stop(self._xvfb)

    # --- finding things ---------------------------------------------------------------------

    def application(self, pid, timeout=30):
        """The accessible application of process pid, once it has registered."""
        desktop = self.pyatspi.Registry.getDesktop(0)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == pid:
                        # Every later question goes to the application, not to a cache.
                        app.set_cache_mask(self.Atspi.Cache.NONE)
                        return app
                except Exception:
                    continue
            time.sleep(0.1)
        raise Error("process %d did not appear on the accessibility bus" % pid)

    def find(self, root, role, name, timeout=10):
        """The first showing accessible below root with this role (a pyatspi ROLE_ constant) and
        this exact name, waiting for it up to timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.find_all(root, role, name)
            if found:
                return found[0]
            if time.monotonic() > deadline:
                raise Error("no %s named %r" % (self.Atspi.role_get_name(role), name))
            time.sleep(0.1)

    def find_all(self, root, role=None, name=None):
        """Every showing accessible below root matching role and name (None matches any)."""
        found, todo = [], [root]
        while todo:
            node = todo.pop(0)
            try:
                count = node.childCount
            except Exception:
                continue
            for i in range(count):
                try:
                    child = node.getChildAtIndex(i)
                except Exception:
                    continue
                if child is None:
                    continue
                if (role is None or child.getRole() == role) and (name is None or child.name == name):
                    if child.getState().contains(self.pyatspi.STATE_SHOWING):
                        found.append(child)
                todo.append(child)
        return found

    # --- acting and reading ---------------------------------------------------------------

    @staticmethod
    def press(accessible):
        """Presses a button through its action interface, as a screen reader's activate does."""
        action = accessible.queryAction()
        for i in range(action.nActions):
            if action.getName(i).lower() in ("press", "click", "activate"):
                return action.doAction(i)
        raise Error("%r has no press action" % accessible.name)

    @staticmethod
    def name(accessible):
        return accessible.name

    @staticmethod
    def description(accessible):
        return accessible.description

    @staticmethod
    def text(accessible):
        """The whole text of a text box or label."""
        return accessible.queryText().getText(0, -1)

    @staticmethod
    def names(accessibles):
        return [a.name for a in accessibles]

    def status_line(self, root):
        """What a screen reader reads in the status bar below root: the names of its labels, one
        line each."""
        P = self.pyatspi
        lines = []
        for bar in self.find_all(root, P.ROLE_STATUS_BAR):
            lines += [label.name for label in self.find_all(bar, P.ROLE_LABEL) if label.name]
        return "\n".join(lines)


class Checks:
    """The checks of one test: each failure said as it happens, the test's status at its end."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAIL: " + message)
        return condition

    def crashed(self, e):
        """A failed AT-SPI call or a missing control ends the test's steps: a failure too."""
        traceback.print_exc()
        self(False, "%s: %s" % (type(e).__name__, e))

    def status(self):
        """Said, and the exit status: 0 when every check held."""
        print("%s: %d failure(s)" % ("FAIL" if self.failures else "PASS", len(self.failures)))
        return 1 if self.failures else 0


def close_with_kapat(s, app, program, check):
    """KAPAT ends the program, as a person pressing it would; whether it did, cleanly, is checked."""
    if program.poll() is not None:
        return
    s.press(s.find(app, s.pyatspi.ROLE_PUSH_BUTTON, "KAPAT"))
    try:
        check(program.wait(20) == 0, "KAPAT did not end the program cleanly")
    except subprocess.TimeoutExpired:
        check(False, "KAPAT did not end the program")


def end_program(program):
    """Kills the program when it is still running, and reaps it."""
    if program is not None and program.poll() is None:
        program.kill()
        program.wait()


def timed(call, *args):
    """(result, milliseconds) of one call."""
    start = time.monotonic()
    result = call(*args)
    return result, (time.monotonic() - start) * 1000.0


def wait_until(predicate, timeout=10, interval=0.05):
    """True once predicate() holds, False when timeout seconds passed first."""
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)


def stage_program(source, folder, settings, ports=False):
    """Copies the program and its ping adapter from a build or install folder into folder, with
    the settings file (bytes) beside them; the path of the copied program."""
    shutil.copy2(os.path.join(source, "vorkasta"), folder)
    os.makedirs(os.path.join(folder, "adapters"))
    shutil.copy2(os.path.join(source, "adapters", "ping"), os.path.join(folder, "adapters"))
    if ports:
        os.makedirs(os.path.join(folder, "ports"))
    with open(os.path.join(folder, "vorkasta.dll"), "wb") as f:
        f.write(settings)
    return os.path.join(folder, "vorkasta")
