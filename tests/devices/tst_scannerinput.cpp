// A scanner on a real X server: the keys that a scanner set to US or to Turkish Q presses for
// the test code go in through the XTEST extension, fast and slow, into a window of its own
// process that reads them as key events and judges each reading. Xvfb keeps its US layout,
// so US is this computer's layout here.
#include "devices/scanner.h"
#include "platform/gui/xkeyboardlayout.h"
#include "support/xserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace scanner;

class tst_scannerinput : public QObject
{
    Q_OBJECT

    std::unique_ptr<XServer> m_x;
    QProcess m_driver;
    xcb_connection_t* m_connection = nullptr;
    std::optional<Keymap> m_server;

    QJsonObject answer()
    {
        while (!m_driver.canReadLine())
            if (!m_driver.waitForReadyRead(15000))
                return {{"error", "no answer from the window"}};
        return QJsonDocument::fromJson(m_driver.readLine()).object();
    }

    void fake(quint8 type, quint32 keycode)
    {
        xcb_test_fake_input(m_connection, type, quint8(keycode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // One key with its modifiers held, on the server's keyboard by position, as a scanner
    // presses it. With `wait`, back only once the server has handled it, so the pause after it
    // is real; without, it goes out with the keys after it as one burst.
    bool press(const KeyStroke& stroke, bool wait = true)
    {
        QList<quint32> held;
        for (const QString& m : stroke.modifiers) {
            const QByteArray key = m == QLatin1String("Shift")  ? "LFSH"
                                   : m == QLatin1String("Mod5") ? "RALT"
                                                                : "";
            if (key.isEmpty() || !m_server->keycodeOf(key))
                return false;
            held << m_server->keycodeOf(key);
        }
        const quint32 keycode = m_server->keycodeOf(stroke.key);
        if (!keycode)
            return false;
        for (quint32 k : held)
            fake(XCB_KEY_PRESS, k);
        fake(XCB_KEY_PRESS, keycode);
        fake(XCB_KEY_RELEASE, keycode);
        for (auto k = held.rbegin(); k != held.rend(); ++k)
            fake(XCB_KEY_RELEASE, *k);
        if (wait)
            sync();
        return true;
    }

    // Back once the server has handled every request sent so far.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private slots:
    void initTestCase()
    {
        m_x = std::make_unique<XServer>();
        QVERIFY2(m_x->running(), qPrintable(m_x->error()));
        QString why;
        const std::optional<KeyboardLayout> layout = XKeyboardLayout(m_x->display()).current(&why);
        QVERIFY2(layout, qPrintable(why));
        m_server = Keymap::fromWindowSystem(*layout);
        QVERIFY(m_server);
        QCOMPARE(m_server->displayName(), QStringLiteral("ABD"));

        m_connection = xcb_connect(m_x->display().toLocal8Bit().constData(), nullptr);
        QVERIFY(!xcb_connection_has_error(m_connection));
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
        QVERIFY2(xtest && xtest->present, "the X server has no XTEST");

        QProcessEnvironment env = m_x->environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        m_driver.setProcessEnvironment(env);
        m_driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_driver.start(QStringLiteral(SCANNER_DRIVER), {});
        QVERIFY(m_driver.waitForStarted(10000));
        const QJsonObject ready = answer();
        QVERIFY2(ready.value("ready").toBool(), QJsonDocument(ready).toJson().constData());
    }

    void cleanupTestCase()
    {
        if (m_driver.state() != QProcess::NotRunning) {
            m_driver.closeWriteChannel();
            if (!m_driver.waitForFinished(10000)) {
                m_driver.kill();
                m_driver.waitForFinished(5000);
            }
        }
        if (m_connection)
            xcb_disconnect(m_connection);
        m_x.reset();
    }

    // A scanner's keys go out as one burst (gap 0), a slow one's or a person's one by one.
    void scan_data()
    {
        QTest::addColumn<QString>("scannerLayout");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("keys");             // of the test code, from its start
        QTest::addColumn<QByteArray>("suffixKey"); // empty: none
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("detailHas");

        const QString code = TestCode();
        const int all = int(code.size());
        const QString wrong = QStringLiteral(
            "OKUYUCUNUN KLAVYE DÜZENİ YANLIŞ\nOkuyucu Türkçe Q klavye düzeninde gönderiyor, bu "
            "bilgisayarın klavye düzeni ABD. Okuyucuyu ABD düzenine ayarlayıp yeniden test edin.");
        const QString byHand = QStringLiteral(
            "KOD ELLE YAZILDI\nKod okuyucunun hızında gelmedi. Test kodunu okuyucuyla okutun.");
        QTest::newRow("US scanner, fast, Enter") << "us" << 0 << all << QByteArray("RTRN") << "ok"
                                                 << "" << code << "10 karakter, saniyede";
        QTest::newRow("US scanner, fast, Tab") << "us" << 0 << all << QByteArray("TAB") << "ok"
                                               << "" << code << "son ek: Tab";
        QTest::newRow("US scanner, fast, no suffix") << "us" << 0 << all << QByteArray() << "ok"
                                                     << "" << code << "son ek yok";
        QTest::newRow("US scanner, fast, CR CR") << "us" << 0 << all << QByteArray("RTRN RTRN") << "ok"
                                                 << "" << code << "son ek: Enter";
        QTest::newRow("US scanner, slow")
            << "us" << 80 << all << QByteArray("RTRN") << "warning" << byHand << code << "okunan: VK-0123.i/";
        QTest::newRow("typed by hand, 1.3 s a key") << "us" << 1300 << 4 << QByteArray("RTRN") << "warning"
                                                    << byHand << code.left(4) << "okunan: VK-0;";
        QTest::newRow("Turkish Q scanner, fast")
            << "tr" << 0 << all << QByteArray("RTRN") << "failed" << wrong << "VK=0123/'&"
            << "okunan: VK=0123/'&";
        QTest::newRow("Turkish Q scanner, slow")
            << "tr" << 80 << all << QByteArray("KPEN") << "failed" << wrong << "VK=0123/'&"
            << "son ek: Enter";
    }
    void scan()
    {
        QFETCH(QString, scannerLayout);
        QFETCH(int, gapMs);
        QFETCH(int, keys);
        QFETCH(QByteArray, suffixKey);
        QFETCH(QString, state);
        QFETCH(QString, reason);
        QFETCH(QString, input);
        QFETCH(QString, detailHas);

        const std::optional<Keymap> scanner = Keymap::fromNames(scannerLayout);
        QVERIFY(scanner);
        const std::optional<QList<KeyStroke>> strokes = scanner->strokesFor(TestCode().left(keys));
        QVERIFY(strokes);
        for (const KeyStroke& s : *strokes) {
            QVERIFY2(press(s, gapMs > 0), s.key.constData());
            QThread::msleep(gapMs);
        }
        sync();
        for (const QByteArray& key : suffixKey.split(' '))
            if (!key.isEmpty())
                QVERIFY(press({key, {}}));

        const QJsonObject verdict = answer();
        const QByteArray shown = QJsonDocument(verdict).toJson(QJsonDocument::Compact);
        QCOMPARE(verdict.value("input").toString(), input);
        QVERIFY2(verdict.value("state").toString() == state, shown.constData());
        QCOMPARE(verdict.value("reason").toString(), reason);
        QVERIFY2(verdict.value("detail").toString().contains(detailHas), shown.constData());
        QCOMPARE(verdict.value("layout").toString(), QStringLiteral("ABD"));
        QCOMPARE(verdict.value("source").toString(), QStringLiteral("X sunucusu"));
        // The times are the server's: the reading lasted at least the pauses between its keys.
        QVERIFY2(verdict.value("ms").toInt() >= (keys - 1) * gapMs, shown.constData());
        // Every key of the reading was its own: the next thing the window says is that it waits
        // for the next one, not another reading.
        const QJsonObject next = answer();
        QVERIFY2(next.value("ready").toBool(), QJsonDocument(next).toJson().constData());
    }
};

QTEST_GUILESS_MAIN(tst_scannerinput)
#include "tst_scannerinput.moc"
