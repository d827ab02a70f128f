""""Donanım Durumu" as a screen reader sees it: `vorkasta --summary` on a private desktop,
reached through AT-SPI, its table read cell by cell, its buttons by their captions and the run's
conclusion in its status line, as it changes.

Usage: tst_summary_screenreader.py PROGRAM_FOLDER
PROGRAM_FOLDER holds the vorkasta executable and adapters/ping (the build's src/ folder).
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support import atspi  # noqa: E402

check = atspi.Checks()


# A printer with no print server to ask, and the display on a port that does not exist: rows
# whose words do not depend on this machine; then the monitors and the scanner.
SETTINGS = b"[ayar]\r\nMUTFAK1=Kasa\r\nteraziport=7\r\nterazihiz=9600\r\n"
BUTTONS = ["TEKRAR TEST ET", "FİŞLE TEST ET", "BARKOD OKUT", "RAPORU KOPYALA", "RAPORU YAZDIR", "KAPAT"]




def cells(table):
    t = table.queryTable()
    return [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]


def run(s, P, app):
    table = s.find(app, P.ROLE_TABLE, "Aygıtlar", timeout=20)
    # The rows settle once the printer's and the display's verdicts are in.
    atspi.wait_until(lambda: len(cells(table)) == 4, timeout=20)
    rows = cells(table)
    check(len(rows) == 4, "the table has %d rows, not 4: %r" % (len(rows), rows))
    if len(rows) == 4:
        check(rows[0][:3] == ["Yazıcı 1", "Kasa", "HATA"], "the printer's row reads %r" % rows[0][:3])
        check(rows[1][:3] == ["Müşteri ekranı", "COM7", "HATA"], "the display's row reads %r" % rows[1][:3])
        check(rows[2][0] == "Monitörler", "the monitors' row reads %r" % rows[2][:3])
        check(rows[3][0] == "Barkod okuyucu" and rows[3][2] == "TEST EDİLMEDİ",
              "the scanner's row reads %r" % rows[3][:3])
        check(rows[0][5].startswith("14 gün: "), "the days are read as %r" % rows[0][5])
    t = table.queryTable()
    headers = [t.getColumnHeader(c).name for c in range(t.nColumns)]
    check(headers == ["AYGIT", "AD/ADRES", "SONUÇ", "SÜRE", "AÇIKLAMA", "SON 14 GÜN"], "the headers read %r" % headers)
    names = s.names(s.find_all(app, P.ROLE_PUSH_BUTTON))
    check(all(b in names for b in BUTTONS), "the buttons are named %r" % names)

    # The run's conclusion, as the status line under the buttons shows it, and what a button
    # adds to it.
    line = s.status_line(app)
    check(line.startswith("Son test: ") and line.endswith(" — 1 tamam, 0 uyarı, 2 hata, 0 test edilmedi"),
          "the status line reads %r" % line)
    s.press(s.find(app, P.ROLE_PUSH_BUTTON, "RAPORU KOPYALA"))
    check(atspi.wait_until(lambda: s.status_line(app).endswith("; rapor panoya kopyalandı"), timeout=10),
          "after RAPORU KOPYALA the status line reads %r" % s.status_line(app))


def main():
    source = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="vorkasta-summary-reader-")
    program = None
    try:
        executable = atspi.stage_program(source, folder, SETTINGS, ports=True)
        with atspi.Session() as s:
            P = s.pyatspi
            env = s.environment(LC_ALL="C.UTF-8", XDG_STATE_HOME=os.path.join(folder, "state"),
                                CUPS_SERVER=os.path.join(folder, "no-cups.sock"))
            program = subprocess.Popen([executable, "--summary"], env=env)
            app = s.application(program.pid)
            run(s, P, app)
            atspi.close_with_kapat(s, app, program, check)
    except Exception as e:  # a failed AT-SPI call or a missing control
        check.crashed(e)
    finally:
        atspi.end_program(program)
        shutil.rmtree(folder, ignore_errors=True)
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
