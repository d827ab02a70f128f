// A window with one input that takes a scanner's reading the way the scan button's input does:
// key events with their times, ended by Enter, Tab or a pause. Prints one line of JSON when the
// input has the keyboard focus ({"ready": true}) and one per reading with its verdict against
// this computer's layout (read from the X server). Ends when its standard input ends.
#include "devices/scanner.h"
#include "platform/gui/xkeyboardlayout.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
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

class ScanInput final : public QLineEdit
{
public:
    ScanInput()
    {
        m_pause.setSingleShot(true);
        m_pause.setInterval(500);
        QObject::connect(&m_pause, &QTimer::timeout, this, [this] { finish(Suffix::None); });
    }

protected:
    // Tab would move the focus before keyPressEvent sees it: take the keys here.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                finish(Suffix::Enter);
                return true;
            }
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                finish(Suffix::Tab);
                return true;
            }
            m_keys << KeyText{k->text(), qint64(k->timestamp())};
            m_pause.start();
        }
        return QLineEdit::event(e);
    }

private:
    void finish(Suffix suffix)
    {
        m_pause.stop();
        QString why;
        const XKeyboardLayout windowSystem;
        const std::optional<Keymap> computer = CurrentKeymap(&windowSystem, &why);
        const Verdict v = ScanVerdict(m_keys, suffix, computer);
        print({{"state", stateName(v.state)},
               {"reason", v.message},
               {"detail", v.detail},
               {"ms", v.ms.value_or(0)},
               {"input", text()},
               {"layout", computer ? computer->displayName() : why},
               {"source", computer ? computer->source() : QString()}});
        m_keys.clear();
        clear();
    }

    QList<KeyText> m_keys;
    QTimer m_pause;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScanInput input;
    input.resize(400, 40);
    input.show();
    input.activateWindow();
    input.setFocus();

    QTimer focus;
    QObject::connect(&focus, &QTimer::timeout, [&] {
        if (input.isActiveWindow() && input.hasFocus()) {
            focus.stop();
            print({{"ready", true}});
        }
    });
    focus.start(20);

    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&in, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
