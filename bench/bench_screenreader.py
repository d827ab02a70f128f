"""A screen reader's questions to the console while a network test runs, through AT-SPI on a
private desktop: the slowest answer of three (the output box's text, the ping button's name,
pressing TEMİZLE) asked between the ping's two replies, against the same three asked of the idle
window. Prints one row of bench/run's table; the goal is an answer within 200 ms.

Usage: bench_screenreader.py PROGRAM_FOLDER (holds vorkasta and adapters/ping)
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from support import atspi  # noqa: E402

GOAL_MS = 200.0
ROUNDS = 7

# Slot 1 pings 127.0.0.10: one reply at once, the next a second later.
SETTINGS = b"[ayar]\r\nMUTFAK1=Kasa\r\nMUTFAKip1=127.0.0.10\r\n"




def slowest_answer(s, ping, temizle, output):
    return max(atspi.timed(s.text, output)[1], atspi.timed(s.name, ping)[1], atspi.timed(s.press, temizle)[1])


def main():
    folder = tempfile.mkdtemp(prefix="vorkasta-bench-screenreader-")
    program = None
    try:
        executable = atspi.stage_program(sys.argv[1], folder, SETTINGS)
        with atspi.Session() as s:
            P = s.pyatspi
            env = s.environment(LC_ALL="C.UTF-8")
            env.pop("ComSpec", None)
            program = subprocess.Popen([executable], env=env)
            app = s.application(program.pid)
            ping = s.find(app, P.ROLE_PUSH_BUTTON, "Ping 1")
            temizle = s.find(app, P.ROLE_PUSH_BUTTON, "TEMİZLE")
            output = s.find(app, P.ROLE_TEXT, "Ping gelen veri")

            def alert_shown():
                try:
                    return bool(s.find_all(app, P.ROLE_ALERT))
                except Exception:  # a message going away under the question
                    return True

            def during_run():
                # A run starts with an empty output box: one reply in it is this run's first.
                s.press(ping)
                if not atspi.wait_until(lambda: s.text(output).count("TTL") == 1, timeout=10, interval=0.01):
                    raise atspi.Error("the first reply never came")
                ms = slowest_answer(s, ping, temizle, output)
                if s.text(output).count("TTL") != 1:
                    print("bench_screenreader: the run ended before the questions were answered", file=sys.stderr)
                alert = s.find(app, P.ROLE_ALERT, "TEST PROGRAMI", timeout=20)
                s.press(s.find(alert, P.ROLE_PUSH_BUTTON, "OK"))
                atspi.wait_until(lambda: not alert_shown())
                return ms

            def idle():
                return slowest_answer(s, ping, temizle, output)

            during_run()  # warm-up
            idle()
            a, b = [], []
            for _ in range(ROUNDS):
                a.append(during_run())
                b.append(idle())
            program.terminate()
            program.wait(20)
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(folder, ignore_errors=True)

    ma, mb = statistics.median(a), statistics.median(b)
    met = ma <= GOAL_MS
    print("| Screen reader during a network test (slowest of 3 answers) | %.3f ms | %.3f ms | %.2fx | %+.3f ms "
          "| <= %g ms | %s |" % (ma, mb, ma / mb if mb > 0 else 0, ma - mb, GOAL_MS, "yes" if met else "NO"),
          flush=True)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
