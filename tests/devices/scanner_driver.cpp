// A window with the input of the scan button: key events with their times, ended by Enter, Tab,
// a scanner's pause or the waiting time. Prints one line of JSON when the input has the keyboard
// focus and waits for a reading ({"ready": true}: once at the start and again each time the keys
// of the last reading have all come), and one per reading with its verdict against this
// computer's layout (read from the X server). Ends when its standard input ends.
#include "devices/scanner.h"
#include "platform/gui/xkeyboardlayout.h"
#include "summary/scaninput.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace scanner;

namespace {

void print(const QJsonObject& o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString stateName(State s)
{
    switch (s) {
    case State::Ok:
        return QStringLiteral("ok");
    case State::Warning:
        return QStringLiteral("warning");
    case State::Failed:
        return QStringLiteral("failed");
    case State::NotChecked:
        break;
    }
    return QStringLiteral("notChecked");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    summary::ScanInput input;
    input.resize(400, 40);
    input.show();
    input.activateWindow();

    QObject::connect(&input, &summary::ScanInput::read, [&](const QList<KeyText>& keys, Suffix suffix) {
        QString why;
        const XKeyboardLayout windowSystem;
        const std::optional<Keymap> computer = CurrentKeymap(&windowSystem, &why);
        const Verdict v = ScanVerdict(keys, suffix, computer);
        print({{"state", stateName(v.state)},
               {"reason", v.message},
               {"detail", v.detail},
               {"ms", v.ms.value_or(0)},
               {"input", input.text()},
               {"layout", computer ? computer->displayName() : why},
               {"source", computer ? computer->source() : QString()}});
    });
    QObject::connect(&input, &summary::ScanInput::settled, [&] {
        input.begin();
        print({{"ready", true}});
    });
    QObject::connect(&input, &summary::ScanInput::nothingRead, [&] { input.begin(); });

    QTimer focus;
    QObject::connect(&focus, &QTimer::timeout, [&] {
        if (input.isActiveWindow() && input.hasFocus()) {
            focus.stop();
            print({{"ready", true}});
        }
    });
    input.begin();
    focus.start(20);

    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&in, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
