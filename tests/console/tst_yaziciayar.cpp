#include "console/anamenu.h"
#include "console/yaziciayar.h"
#include "platform/cups/cupsprinting.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "support/cupsharness.h"
#include "support/recordingtoolkit.h"
#include "support/settingsfolder.h"
#include "support/smalldisk.h"
#include "widgets/fonts.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

QStringList entries(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Types text key by key, Turkish letters included (QTest::keyClicks takes ASCII only).
void typeInto(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

QStringList allKeys()
{
    QStringList keys;
    for (int n = 1; n <= 10; ++n)
        keys << QStringLiteral("MUTFAK%1").arg(n);
    for (int n = 1; n <= 10; ++n)
        keys << QStringLiteral("MUTFAKip%1").arg(n);
    return keys << "teraziport"
                << "terazihiz";
}

} // namespace

class tst_yaziciayar : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_server;
    RecordingToolkit m_toolkit;
    CupsPrinting m_printing;
    Platform m_platform{.toolkit = &m_toolkit, .printing = &m_printing};
    std::unique_ptr<SettingsFolder> m_folder;

    // The dialog as the main window shows it, once its activation has filled the lists.
    QPointer<yaziciayar> opened()
    {
        QPointer<yaziciayar> d = new yaziciayar(m_platform);
        d->show();
        if (!QTest::qWaitFor([&] { return d && d->mutfak10->count() > 0; }, 10000))
            qWarning("the dialog was not activated");
        return d;
    }

    // The settings file with a distinct value under each of the 22 keys.
    void fillAllKeys()
    {
        for (const QString& key : allKeys())
            m_folder->set(key, key.toLower() + QStringLiteral("-eski"));
    }

private slots:
    void initTestCase()
    {
        InstallFontSubstitutions();
        m_server = std::make_unique<CupsServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
        // Created out of order: the lists follow CUPS's order, which ignores letter case.
        QVERIFY(m_server->addRawQueue("Mutfak_Şef", 9));
        QVERIFY(m_server->addRawQueue("bar", 9));
        QVERIFY(m_server->addRawQueue("Arka", 9));
        QVERIFY(m_server->setDefault("bar"));
    }
    void init()
    {
        m_server->use();
        m_folder = std::make_unique<SettingsFolder>();
        m_toolkit.messages.clear();
        m_toolkit.endCount = 0;
        m_toolkit.onMessage = nullptr;
    }
    void cleanup()
    {
        QList<QPointer<yaziciayar>> left;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<yaziciayar*>(w))
                left << d;
        qDeleteAll(left);
        m_folder.reset();
    }
    void cleanupTestCase() { m_server.reset(); }

    void layoutFollowsTheTable()
    {
        yaziciayar d(m_platform);
        d.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(d.windowTitle(), QStringLiteral("YAZICI AYARLA"));
        QCOMPARE(d.size(), QSize(px(5580), px(6345)));
        QCOMPARE(d.palette().color(QPalette::Window), QColor(192, 192, 255));
        struct Placed
        {
            const char* name;
            QWidget* widget;
            QRect twips;
        };
        const Placed placed[] = {
            {"Label1", d.Label1, {960, 120, 2730, 255}},
            {"Label2", d.Label2, {3720, 120, 1650, 255}},
            {"Label4", d.Label4, {120, 4080, 5250, 615}},
            {"vkCommand1", d.vkCommand1, {120, 5040, 1935, 1035}},
            {"Command3", d.Command3, {2160, 5040, 3135, 1035}},
        };
        for (const Placed& p : placed)
            QVERIFY2(p.widget->geometry() ==
                         twipsRect(p.twips.x(), p.twips.y(), p.twips.width(), p.twips.height()),
                     p.name);
        for (int n = 1; n <= 10; ++n) {
            QCOMPARE(d.yaziciLabel[n - 1]->text(), QStringLiteral("YAZICI %1").arg(n));
            QCOMPARE(d.yaziciLabel[n - 1]->geometry(), twipsRect(0, 360 * n + 120, 1215, 255));
            QCOMPARE(d.mutfak(n)->geometry(), twipsRect(1020, 360 * n, 2625, 330));
            QCOMPARE(d.mutfakip(n)->geometry(), twipsRect(3720, 360 * n, 1575, 375));
            QVERIFY(d.mutfak(n)->isEditable());
            QCOMPARE(d.mutfak(n)->currentText(), QStringLiteral("YAZICI SEÇİN")); // until activated
        }
        QCOMPARE(d.Label1->text(), QStringLiteral("YAZICI ADI"));
        QCOMPARE(d.Label2->text(), QStringLiteral("IP NUMARASI"));
        QCOMPARE(d.Label4->text(), QStringLiteral("USB BAĞLI YAZICILARDA IP NUMARASI BOŞ BIRAKIN"));
        QCOMPARE(d.vkCommand1->text(), QStringLiteral("KAPAT"));
        QCOMPARE(d.Command3->text(), QStringLiteral("KAYDET  "));
        QCOMPARE(d.vkCommand1->background(), QColor(255, 128, 128));
        QCOMPARE(d.Command3->background(), QColor(128, 255, 128));
        QCOMPARE(QFontInfo(d.Label1->font()).family(), QStringLiteral("Liberation Serif"));
        QVERIFY(d.vkCommand1->captionFits());
        QVERIFY(d.Command3->captionFits());
        // Every caption fits across; down, its letters fit (the headings are capitals in a box
        // one line high, so a descender's room may be cut, as on the till).
        for (QLabel* l : d.findChildren<QLabel*>()) {
            const QFontMetrics fm = l->fontMetrics();
            const QRect box = l->contentsRect();
            const QRect needed = fm.boundingRect(box, Qt::TextWordWrap | l->alignment(), l->text());
            const int lines = needed.height() / fm.lineSpacing();
            const int ink = (lines - 1) * fm.lineSpacing() + fm.tightBoundingRect(l->text()).height();
            QVERIFY2(needed.width() <= box.width() && ink <= box.height(), qPrintable(l->text()));
        }
    }

    // The ten lists hold the installed printers in CUPS's order, then YOK; the fields show
    // what is stored, an uninstalled printer included, and the design text is gone.
    void activationFillsTheListsInCupsOrder()
    {
        m_folder->set("MUTFAK1", "Arka");
        m_folder->set("MUTFAK2", "ESKI_YAZICI");
        m_folder->set("MUTFAK3", "YOK");
        m_folder->set("MUTFAKip1", "192.168.1.50");
        auto d = opened();
        QVERIFY(d);
        const QStringList expected{"Arka", "bar", "Mutfak_Şef", "YOK"};
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(entries(d->mutfak(n)), expected);
        QCOMPARE(d->mutfak1->currentText(), QStringLiteral("Arka"));
        QCOMPARE(d->mutfak2->currentText(), QStringLiteral("ESKI_YAZICI"));
        QCOMPARE(d->mutfak2->findText("ESKI_YAZICI"), -1);
        QCOMPARE(d->mutfak3->currentText(), QStringLiteral("YOK"));
        QCOMPARE(d->mutfakip1->text(), QStringLiteral("192.168.1.50"));
        for (int n = 4; n <= 10; ++n) {
            QVERIFY(d->mutfak(n)->currentText().isEmpty());
            QVERIFY(d->mutfakip(n)->text().isEmpty());
        }
        QVERIFY(m_toolkit.messages.isEmpty());
        QCOMPARE(m_toolkit.endCount, 0);
    }

    // A server without printers is no failure: each list is YOK alone.
    void serverWithoutPrintersListsOnlyYok()
    {
        CupsServer empty;
        QVERIFY2(empty.error().isEmpty(), qPrintable(empty.error()));
        m_folder->set("MUTFAK5", "Arka");
        auto d = opened();
        QVERIFY(d);
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(entries(d->mutfak(n)), QStringList{"YOK"});
        QCOMPARE(d->mutfak5->currentText(), QStringLiteral("Arka"));
        QVERIFY(m_toolkit.messages.isEmpty());
    }

    // KAYDET writes all twenty keys as the fields stand, unchanged ones and a printer no
    // longer installed included, and nothing else.
    void kaydetWritesAllTwentyKeys()
    {
        m_folder->set("teraziport", "3");
        m_folder->set("terazihiz", "9600");
        m_folder->set("MUTFAK2", "ESKI_YAZICI");
        auto d = opened();
        QVERIFY(d);
        d->mutfak1->setCurrentIndex(1); // bar, picked from the list
        QTest::keyClicks(d->mutfakip5, "10.0.0.150");
        QTest::mouseClick(d->Command3, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList{"Kayıt edildi. "});
        QTRY_VERIFY(!d);

        const QByteArray file = m_folder->bytes();
        for (const QString& key : allKeys()) {
            bool found = false;
            inifile::lookup(file, "ayar", key, &found);
            QVERIFY2(found, qPrintable(key));
        }
        QCOMPARE(m_folder->get("MUTFAK1"), QStringLiteral("bar"));
        QCOMPARE(m_folder->get("MUTFAK2"), QStringLiteral("ESKI_YAZICI"));
        QCOMPARE(m_folder->get("MUTFAK3"), QString());
        QCOMPARE(m_folder->get("MUTFAKip5"), QStringLiteral("10.0.0.150"));
        QCOMPARE(m_folder->get("teraziport"), QStringLiteral("3"));
        QCOMPARE(m_folder->get("terazihiz"), QStringLiteral("9600"));
    }

    void kapatWritesNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("KAPAT") << false;
        QTest::newRow("close box") << true;
    }
    void kapatWritesNothing()
    {
        QFETCH(bool, closeBox);
        fillAllKeys();
        const QByteArray before = m_folder->bytes();
        auto d = opened();
        QVERIFY(d);
        d->mutfak1->setEditText("DEGISTI");
        d->mutfakip1->setText("10.1.1.1");
        if (closeBox)
            d->close();
        else
            QTest::mouseClick(d->vkCommand1, Qt::LeftButton);
        QTRY_VERIFY(!d);
        QVERIFY(m_toolkit.messages.isEmpty());
        QCOMPARE(m_folder->bytes(), before);
        // The next showing starts afresh from the file.
        auto again = opened();
        QCOMPARE(again->mutfak1->currentText(), QStringLiteral("mutfak1-eski"));
        QCOMPARE(again->mutfakip1->text(), QStringLiteral("mutfakip1-eski"));
    }

    // Whatever is typed is saved under its own key as typed (as far as the file reads back)
    // and shown so at the next opening; no other key changes.
    void typedTextsAreStoredAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("nameRead");
        QTest::addColumn<QString>("addressRead");
        const QString longName = QString(150, QChar(u'Ş')) + QString(150, QLatin1Char('x'));
        QTest::newRow("Turkish letters") << "Mutfak İçeri ĞÜŞÖÇı"
                                         << "ÇĞİÖŞÜ"
                                         << "Mutfak İçeri ĞÜŞÖÇı"
                                         << "ÇĞİÖŞÜ";
        QTest::newRow("blanks") << "  EPSON TM T20  "
                                << " 10.0.0.150 "
                                << "EPSON TM T20"
                                << "10.0.0.150";
        QTest::newRow("300 characters") << longName << longName << longName.left(254) << longName.left(254);
        QTest::newRow("INI syntax") << "A=B;[ayar]"
                                    << "MUTFAK1=X"
                                    << "A=B;[ayar]"
                                    << "MUTFAK1=X";
        QTest::newRow("no such printer") << "Yazıcı Yok"
                                         << "abc"
                                         << "Yazıcı Yok"
                                         << "abc";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void typedTextsAreStoredAsTyped()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, nameRead);
        QFETCH(QString, addressRead);
        fillAllKeys();
        auto d = opened();
        QVERIFY(d);
        d->mutfak4->setEditText(QString());
        typeInto(d->mutfak4->lineEdit(), name);
        d->mutfakip4->clear();
        typeInto(d->mutfakip4, address);
        QCOMPARE(d->mutfak4->currentText(), name);
        QTest::mouseClick(d->Command3, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList{"Kayıt edildi. "});
        QTRY_VERIFY(!d);
        for (const QString& key : allKeys()) {
            const QString expected = key == "MUTFAK4"     ? nameRead
                                     : key == "MUTFAKip4" ? addressRead
                                                          : key.toLower() + QStringLiteral("-eski");
            QCOMPARE(m_folder->get(key), expected);
        }
        auto again = opened();
        QCOMPARE(again->mutfak4->currentText(), nameRead);
        QCOMPARE(again->mutfakip4->text(), addressRead);
    }

    // A save that fails says so, keeps the dialog open with what was typed and leaves the file
    // as it was, even when the failing key comes after others; a second try can then succeed.
    void failedSaveKeepsEverything_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason"); // part of the message's second line, or all of it
        QTest::addColumn<bool>("whole");
        QTest::newRow("7th key not in Windows-1254") << "name7"
                                                     << "Windows-1254" << false;
        QTest::newRow("address with a line end") << "address10"
                                                 << "satır sonu" << false;
        QTest::newRow("settings file is a folder") << "folder"
                                                   << "Ayar dosyası" << false;
        QTest::newRow("settings file is a link") << "link"
                                                 << "bağlantı" << false;
        // Room for part of the new file only: nothing of the twenty keys is saved.
        QTest::newRow("disk fills up")
            << "full"
            << QStringLiteral("Ayar dosyası yazılamadı. Diskte yer kalmadı; yer açıp yeniden kaydedin.\n(")
            << false;
    }
    void failedSaveKeepsEverything()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QFETCH(bool, whole);
        // The link points at a file elsewhere, as a link to a system file would.
        const QString target = m_folder->path() + QStringLiteral("/hedef/passwd");
        std::unique_ptr<SmallDisk> disk;
        if (setup == "folder") {
            QVERIFY(QDir(m_folder->path()).mkdir("vorkasta.dll"));
        } else if (setup == "link") {
            QVERIFY(QDir(m_folder->path()).mkdir("hedef"));
            QFile t(target);
            QVERIFY(t.open(QIODevice::WriteOnly) && t.write("root:x:0:0:root:/root:/bin/sh\n") > 0);
            t.close();
            QVERIFY(QFile::link(target, m_folder->file()));
        } else if (setup == "full") {
            disk = std::make_unique<SmallDisk>(64 * 1024);
            if (!disk->error().isEmpty())
                QSKIP(qPrintable(disk->error()));
            SetProgramFolder(disk->path());
            // A page but for a few bytes, the display's keys and another section included.
            QByteArray page("[ayar]\r\n");
            for (const QString& key : allKeys())
                page += key.toLatin1() + "=x\r\n";
            page += "[diger]\r\nnot=";
            page += QByteArray(4096 - 8 - 2 - page.size(), 'n') + "\r\n";
            QVERIFY(SmallDisk::write(m_folder->file(), page));
            QVERIFY(disk->fill(4096));
        } else {
            fillAllKeys();
        }
        const QByteArray before = m_folder->bytes();
        const QString speedBefore = m_folder->get("terazihiz");
        auto d = opened();
        QVERIFY(d);
        for (int n = 1; n <= 10; ++n) {
            d->mutfak(n)->setEditText(QStringLiteral("YENI%1").arg(n));
            d->mutfakip(n)->setText(QStringLiteral("10.0.0.%1").arg(n));
        }
        if (setup == "name7")
            d->mutfak7->setEditText(QStringLiteral("打印机"));
        if (setup == "address10")
            d->mutfakip10->setText(QStringLiteral("1.2.3.4\nMUTFAK1=X"));
        QTest::mouseClick(d->Command3, Qt::LeftButton);

        QCOMPARE(m_toolkit.messages.size(), 1);
        const QString message = m_toolkit.messages[0];
        if (whole)
            QCOMPARE(message, QStringLiteral("KAYIT YAPILAMADI\n") + reason);
        QVERIFY2(message.startsWith("KAYIT YAPILAMADI\n"), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        if (setup == "full") // the file and the system's words below the cause
            QVERIFY2(message.endsWith(QStringLiteral("vorkasta.dll (") +
                                      QString::fromLocal8Bit(std::strerror(ENOSPC)) + QStringLiteral("))")),
                     qPrintable(message));
        QCoreApplication::processEvents();
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(d->mutfak1->currentText(), QStringLiteral("YENI1"));
        QCOMPARE(d->mutfakip3->text(), QStringLiteral("10.0.0.3"));
        if (setup != "address10")
            QCOMPARE(d->mutfakip10->text(), QStringLiteral("10.0.0.10"));
        QCOMPARE(m_folder->bytes(), before);
        if (setup == "folder")
            QVERIFY(QFileInfo(m_folder->file()).isDir());
        if (setup == "link") {
            QVERIFY(QFileInfo(m_folder->file()).isSymLink());
            QCOMPARE(QDir(m_folder->path() + QStringLiteral("/hedef")).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"passwd"});
        }
        if (disk) // no part of the new file is left behind
            QCOMPARE(disk->names(), (QStringList{"filler", "vorkasta.dll"}));

        // Once the cause is gone the same dialog saves what was typed.
        if (setup == "folder")
            QVERIFY(QDir(m_folder->path()).rmdir("vorkasta.dll"));
        if (setup == "link")
            QVERIFY(QFile::remove(m_folder->file()));
        if (disk)
            QVERIFY(disk->empty());
        d->mutfak7->setEditText(QStringLiteral("YENI7"));
        d->mutfakip10->setText(QStringLiteral("10.0.0.10"));
        QTest::mouseClick(d->Command3, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.last(), QStringLiteral("Kayıt edildi. "));
        QTRY_VERIFY(!d);
        QCOMPARE(m_folder->get("MUTFAK1"), QStringLiteral("YENI1"));
        QCOMPARE(m_folder->get("MUTFAKip10"), QStringLiteral("10.0.0.10"));
        // The keys the dialog does not show are kept.
        QCOMPARE(m_folder->get("terazihiz"), speedBefore);
    }

    // A NUL byte in a value: the field holds what it shows, the part before the NUL, and a save
    // stores that instead of being refused over a character nobody can see.
    void valueWithANulByte()
    {
        fillAllKeys();
        QByteArray bytes = m_folder->bytes();
        bytes.replace("mutfak3-eski", QByteArray("Ka\0sa", 5));
        bytes.replace("mutfakip3-eski", QByteArray("10.0.0.3\0x", 10));
        QVERIFY(SmallDisk::write(m_folder->file(), bytes));
        auto d = opened();
        QVERIFY(d);
        QCOMPARE(d->mutfak3->currentText(), QStringLiteral("Ka"));
        QCOMPARE(d->mutfakip3->text(), QStringLiteral("10.0.0.3"));
        QTest::mouseClick(d->Command3, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList{"Kayıt edildi. "});
        QTRY_VERIFY(!d);
        QCOMPARE(m_folder->get("MUTFAK3"), QStringLiteral("Ka"));
        QCOMPARE(m_folder->get("MUTFAKip3"), QStringLiteral("10.0.0.3"));
        QVERIFY(!m_folder->bytes().contains('\0'));
    }

    // Opened from YAZICI AYARLARI, modally; after a save the main window's buttons follow.
    void mainWindowFollowsASave()
    {
        m_folder->set("MUTFAK1", "Arka");
        anamenu w(m_platform);
        w.show();
        QCOMPARE(w.yazici[0]->text(), QStringLiteral("Arka"));
        bool saved = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<yaziciayar*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(QTest::qWaitFor([&] { return d->mutfak1->count() > 0; }, 10000));
            d->mutfak1->setCurrentIndex(d->mutfak1->findText("YOK"));
            d->mutfakip1->setText("192.168.10.20");
            d->mutfak2->setCurrentIndex(d->mutfak2->findText("Mutfak_Şef"));
            QTest::mouseClick(d->Command3, Qt::LeftButton);
            saved = true;
        });
        QTest::mouseClick(w.Command1, Qt::LeftButton); // returns when the dialog is gone
        QVERIFY(saved);
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(!w.yazici[0]->isVisible());
        QVERIFY(w.ping[0]->isVisible());
        QCOMPARE(w.ip[0]->text(), QStringLiteral("192.168.10.20"));
        QCOMPARE(w.yazici[1]->text(), QStringLiteral("Mutfak_Şef"));
    }

    // No CUPS server answers: the message, then the program ends; nothing is written.
    void noServerEndsTheProgram()
    {
        CupsServer::useNoServer();
        fillAllKeys();
        const QByteArray before = m_folder->bytes();
        anamenu w(m_platform);
        w.show();
        QTest::mouseClick(w.Command1, Qt::LeftButton); // the dialog closes itself after endProgram
        // The fixed text, and below it that the print server is missing and how to start it.
        QCOMPARE(m_toolkit.messages.size(), 1);
        const QStringList said = m_toolkit.messages[0].split('\n');
        QCOMPARE(said.size(), 2);
        QCOMPARE(said[0], QStringLiteral("Bilgisayarınızda yazıcı yok.Lütfen yazıcı ekleyin "));
        QVERIFY2(said[1].startsWith(QStringLiteral("Yazdırma sunucusuna (CUPS) ulaşılamadı (")) &&
                     said[1].endsWith(QStringLiteral("(sudo systemctl start cups) ve yeniden test edin.")),
                 qPrintable(said[1]));
        QCOMPARE(m_toolkit.endCount, 1);
        QCOMPARE(m_folder->bytes(), before);
    }

    // A server that stops answering is no server: after the request's limit, the same message
    // and end. Meanwhile the dialog is up and answers.
    void hungServerEndsTheProgram()
    {
        CupsServer other;
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        CupsPrinting printing(std::chrono::milliseconds(1500));
        Platform platform{.toolkit = &m_toolkit, .printing = &printing};
        anamenu w(platform);
        w.show();
        QString typedDuringWait;
        QTimer user;
        connect(&user, &QTimer::timeout, &w, [&] {
            auto* d = qobject_cast<yaziciayar*>(QApplication::activeModalWidget());
            if (!d || !m_toolkit.messages.isEmpty() || !typedDuringWait.isEmpty())
                return;
            QTest::keyClicks(d->mutfakip1, "10.0.0.5");
            typedDuringWait = d->mutfakip1->text();
        });
        user.start(100);
        PausedServer paused(other);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QCOMPARE(typedDuringWait, QStringLiteral("10.0.0.5"));
        QCOMPARE(
            m_toolkit.messages,
            QStringList{"Bilgisayarınızda yazıcı yok.Lütfen yazıcı ekleyin \nYazdırma sunucusu (CUPS) yanıt "
                        "vermiyor. CUPS'u başlatın (sudo systemctl start cups) ve yeniden test edin."});
        QCOMPARE(m_toolkit.endCount, 1);
    }
};

QTEST_MAIN(tst_yaziciayar)
#include "tst_yaziciayar.moc"
