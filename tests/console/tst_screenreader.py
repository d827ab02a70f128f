"""The console as a screen reader sees it: reached through AT-SPI on a private desktop, and
answering while a network test runs. The command runs through an interpreter of this test's own
(ComSpec) that holds everything after the first reply until the test opens a gate, so whatever
the window answers before that, it answers while the command runs.

Usage: tst_screenreader.py PROGRAM_FOLDER [SETTINGS_FOLDER]
PROGRAM_FOLDER holds the vorkasta executable and adapters/ping (the build's src/ folder, or an
installed folder). They are copied into a folder of this test's own, beside its settings file.
With SETTINGS_FOLDER, the folder an installed package's program reads its settings from, the
program runs where it is, and the test's settings file stands in that folder for the run; the one
there before is put back afterwards.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support import atspi  # noqa: E402

check = atspi.Checks()


# Slot 1: a printer and the loopback address 127.0.0.10 (ten characters, so its ping button
# shows); slot 2 empty; slot 3 none.
SETTINGS = b"[ayar]\r\nMUTFAK1=Kasa\r\nMUTFAKip1=127.0.0.10\r\nMUTFAK2=\r\nMUTFAK3=YOK\r\n"


# ComSpec /c COMMAND: runs COMMAND as the console's own interpreter would and passes its output
# on up to the first reply; the rest, and the command's end, wait until the gate is opened.
GATED_INTERPRETER = """#!/usr/bin/python3
import subprocess, sys
command = subprocess.Popen(["/bin/sh", "-c", "--", sys.argv[2]], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
held = False
for line in command.stdout:
    sys.stdout.buffer.write(line)
    sys.stdout.buffer.flush()
    if not held and b"TTL" in line:
        held = True
        with open(%r, "rb") as gate:
            gate.read()
sys.exit(command.wait())
"""


def make_gate(folder):
    """(interpreter, gate): the interpreter to name in ComSpec, and the FIFO that holds it."""
    gate = os.path.join(folder, "gate")
    os.mkfifo(gate)
    interpreter = os.path.join(folder, "gated-sh")
    with open(interpreter, "w") as f:
        f.write(GATED_INTERPRETER % gate)
    os.chmod(interpreter, stat.S_IRWXU)
    return interpreter, gate


def open_gate(gate, timeout=20):
    """Lets the held output through; False when nobody waited at the gate."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            fd = os.open(gate, os.O_WRONLY | os.O_NONBLOCK)  # fails while nobody reads
        except OSError:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)
            continue
        os.close(fd)
        return True




def main():
    source = sys.argv[1]
    settings_folder = sys.argv[2] if len(sys.argv) > 2 else None
    folder = tempfile.mkdtemp(prefix="vorkasta-screenreader-")
    if settings_folder:
        settings = os.path.join(settings_folder, "vorkasta.dll")
        kept = settings + ".screenreader-kept"
    program = None
    try:
        if settings_folder:
            # Renamed aside in its folder, so it keeps its inode, mode, owner and group.
            os.rename(settings, kept)
            with open(settings, "wb") as f:
                f.write(SETTINGS)
            executable = os.path.join(source, "vorkasta")
        else:
            executable = atspi.stage_program(source, folder, SETTINGS)
        with atspi.Session() as s:
            P = s.pyatspi
            interpreter, gate = make_gate(folder)
            env = s.environment(LC_ALL="C.UTF-8", ComSpec=interpreter)
            program = subprocess.Popen([executable], env=env)
            app = s.application(program.pid)
            run(s, P, app, gate)
            atspi.close_with_kapat(s, app, program, check)
    except Exception as e:  # a failed AT-SPI call or a missing control
        check.crashed(e)
    finally:
        atspi.end_program(program)
        if settings_folder and os.path.exists(kept):
            os.replace(kept, settings)
        shutil.rmtree(folder, ignore_errors=True)
    return check.status()


def run(s, P, app, gate):
    # Every control is found by the name a person would use.
    ping = s.find(app, P.ROLE_PUSH_BUTTON, "Ping 1")
    temizle = s.find(app, P.ROLE_PUSH_BUTTON, "TEMİZLE")
    output = s.find(app, P.ROLE_TEXT, "Ping gelen veri")
    best = s.find(app, P.ROLE_TEXT, "En hızlı donanım")
    last_time = s.find(app, P.ROLE_LABEL, "Son süre (ms)")
    printers = s.names(s.find_all(app, P.ROLE_PUSH_BUTTON))
    check("Yazıcı 1: Kasa" in printers and "Yazıcı 2 (boş)" in printers,
          "printer buttons are not named by slot and caption: %r" % printers)
    check(not any(n.startswith("Yazıcı 3") for n in printers), "the hidden slot 3 is announced")
    check(s.text(last_time) == "0", "the last time does not read 0 at start")

    # The ping to 127.0.0.10 answers at once; the rest of the run is held at the gate.
    s.press(ping)
    check(atspi.wait_until(lambda: s.text(output).count("TTL") >= 1),
          "the first reply never reached the output box")

    # Questions while the command is held: each one answered means the window answers during the
    # run (a window that waited for the command would leave them unanswered).
    names = set()
    for _ in range(3):
        names.add(s.name(ping))
        s.press(temizle)
    check(names == {"Ping 1"}, "the ping button is named %r" % names)
    check(atspi.wait_until(lambda: s.text(best) == "0"), "TEMİZLE pressed during the run did not clear the best result")
    check(s.text(output).count("TTL") == 1 and not s.find_all(app, P.ROLE_ALERT),
          "the run went on past the gate before it was opened")

    check(open_gate(gate), "the command was not waiting at the gate")
    # The run ends with its message, read and closed through AT-SPI as well.
    alert = s.find(app, P.ROLE_ALERT, "TEST PROGRAMI", timeout=20)
    check(s.names(s.find_all(alert, P.ROLE_LABEL)) == ["Bağlantı var"], "the message does not say 'Bağlantı var'")
    s.press(s.find(alert, P.ROLE_PUSH_BUTTON, "OK"))
    check(atspi.wait_until(lambda: s.text(best).startswith("127.0.0.10 SÜRE ")),
          "the result did not become the best: %r" % s.text(best))
    results = s.names(s.find_all(app, P.ROLE_LIST_ITEM))
    check(len(results) == 1 and results[0].startswith("127.0.0.10 SÜRE "), "results listed: %r" % results)
    check(s.text(last_time).isdigit() and int(s.text(last_time)) > 0,
          "the last time reads %r after the run" % s.text(last_time))


if __name__ == "__main__":
    sys.exit(main())
