// The scale in "Donanım Durumu": its Terazi row read over a pty from a fake scale, with its strip,
// and the search opened from the row's menu or Ctrl+T, run beside a window that keeps answering,
// stopped, and the scale picked saved and checked.
#include "devices/scaleread.h"
#include "platform/gui/qtscreens.h"
#include "platform/mscomm.h"
#include "platform/posixprocesses.h"
#include "summary/scalesearchdialog.h"
#include "summary/summarymodel.h"
#include "summary/summarywindow.h"
#include "support/fakescale.h"
#include "support/ptypair.h"
#include "support/settingsfolder.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using summary::ScaleSearchDialog;
using summary::SummaryModel;
using summary::SummaryWindow;

namespace {

// Builds line settings that set only the speed. The fake scales here answer at 4800, while the
// display's saved speed is 9600.
LineSettings line(int speed)
{
    LineSettings l;
    l.speed = speed;
    return l;
}

// Scans every row and returns the first whose verdict kind is "scale", or -1 if there is none. The
// search test relies on -1 to show that no scale is configured before it starts.
int scaleRow(SummaryModel& m)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.verdict(r).kind == QLatin1String("scale"))
            return r;
    return -1;
}

} // namespace

// init gives each test a fresh settings folder, three pty pairs and a state directory. The
// platform members live as long as the test object, and every window built here holds their
// addresses.
class tst_summaryscale : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFolder> m_folder;
    // Pair n-1 is linked as COMn, so m_pairs[1] is COM2. That is where each fake scale in these
    // tests listens.
    std::vector<std::unique_ptr<PtyPair>> m_pairs; // COM1 the display, COM2, COM3
    // Replaced in every init, so a window never finds a history file written by an earlier test.
    std::unique_ptr<QTemporaryDir> m_state;
    PosixProcesses m_processes;
    MSCommPorts m_serial;
    QtScreens m_screens;

    SummaryWindow::Setup setup(int windowMs) const
    {
        SummaryWindow::Setup s;
        // const_cast is needed because setup is const while Platform takes non-const pointers.
        // Each window keeps these addresses, so it must be destroyed before the test object.
        s.platform = Platform{.screens = const_cast<QtScreens*>(&m_screens),
                              .processes = const_cast<PosixProcesses*>(&m_processes),
                              .serial = const_cast<MSCommPorts*>(&m_serial)};
        s.version = QStringLiteral("9.9.9");
        s.historyPath = m_state->filePath(QStringLiteral("history.jsonl"));
        // opened passes 250 by default; searchStops passes 1000.
        s.scaleWindowMs = windowMs;
        return s;
    }
    std::unique_ptr<SummaryWindow> opened(int windowMs = 250)
    {
        auto w = std::make_unique<SummaryWindow>(setup(windowMs));
        // The spy is connected before show so that a run started while showing cannot finish
        // unseen. A timeout only warns, which still hands the test its window so its own checks
        // report the failure.
        QSignalSpy done(w.get(), &SummaryWindow::runFinished);
        w->show();
        if (!done.wait(30000))
            qWarning("the first check did not end");
        return w;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<SettingsFolder>();
        // Points the display at COM1. The search later reports COM1 as skipped for this key.
        m_folder->set(QStringLiteral("teraziport"), QStringLiteral("1"));
        m_folder->set(QStringLiteral("terazihiz"), QStringLiteral("9600"));
        for (int n = 1; n <= 3; ++n) {
            // Three pairs become COM1 to COM3. A failed open or link ends the test here, with the
            // pty error as the message.
            m_pairs.push_back(std::make_unique<PtyPair>());
            QVERIFY2(m_pairs.back()->error().isEmpty(), qPrintable(m_pairs.back()->error()));
            QVERIFY(m_pairs.back()->linkAs(m_folder->path(), n));
        }
        m_state = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The pairs are released before the folder they were linked into. m_state is left until
        // the next init replaces it.
        m_pairs.clear();
        m_folder.reset();
    }

    // A till with its scale set: a Terazi row with the weight and today's square, read again by
    // TEKRAR TEST ET; its menu offers the search.
    void scaleRowIsCheckedWithEveryRun()
    {
        m_folder->set(QStringLiteral("tartiport"), QStringLiteral("2"));
        m_folder->set(QStringLiteral("tartiprotokol"), QStringLiteral("yazdir"));
        // The fake scale sits on COM2, matching tartiport, and serves one stable 2.500 reading per
        // request.
        FakeScale scale(*m_pairs[1], FakeScale::Protocol::PrintLine, line(4800),
                        {{FakeWeight::Kind::Stable, "2.500"}});
        QVERIFY2(scale.error().isEmpty(), qPrintable(scale.error()));
        auto w = opened();
        const int row = scaleRow(w->model());
        QVERIFY(row >= 0);
        QCOMPARE(w->model().index(row, summary::DeviceColumn).data().toString(), QStringLiteral("Terazi"));
        QCOMPARE(w->model().index(row, summary::TargetColumn).data().toString(), QStringLiteral("COM2"));
        QCOMPARE(w->model().verdict(row).state, devices::State::Ok);
        QCOMPARE(w->model().verdict(row).weight, 2.5);
        // The reason uses a decimal comma and three places, so weight 2.5 reads "2,500 kg".
        QCOMPARE(w->model().index(row, summary::ReasonColumn).data().toString(),
                 QStringLiteral("TERAZİ OKUNDU: 2,500 kg"));
        // DaysRole yields a list of per-day states. Its last entry stands for today and must equal
        // Ok.
        QCOMPARE(
            w->model().index(row, summary::DaysColumn).data(SummaryModel::DaysRole).toList().last().toInt(),
            int(devices::State::Ok));
        // answers counts the reads served: one after the first run, two after the run started by
        // F5.
        QCOMPARE(scale.answers(), 1);

        QSignalSpy again(w.get(), &SummaryWindow::runFinished);
        QTest::keyClick(w.get(), Qt::Key_F5);
        QVERIFY(again.wait(30000));
        QCOMPARE(scale.answers(), 2);

        // Its row's menu offers the search; the display's row has nothing to offer.
        QTableView* table = w->table();
        // Sends a mouse-type context menu event at the centre of the row's first cell straight to
        // the viewport, as a right-click would.
        const auto request = [&](int onRow) {
            const QPoint at = table->visualRect(w->model().index(onRow, 0)).center();
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
            QApplication::sendEvent(table->viewport(), &e);
        };
        request(0);
        QVERIFY(!w->rowMenu()->isVisible());
        request(row);
        // QTRY waits for the menu to become visible rather than assuming it appears at once.
        QTRY_VERIFY(w->rowMenu()->isVisible());
        const QList<QAction*> entries = w->rowMenu()->actions();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0]->text(), QStringLiteral("Teraziyi ara…"));
        QTest::keyClick(w->rowMenu(), Qt::Key_Return);
        QVERIFY(w->scaleSearch());
        QSignalSpy searched(w->scaleSearch(), &ScaleSearchDialog::searchFinished);
        // Waits for the search to end before the test returns and the window is destroyed.
        QVERIFY(searched.wait(60000));
    }

    // No scale yet: Ctrl+T searches on a worker while the window keeps answering, the progress
    // shows the limit, the scale found is listed with its settings, and the pick is saved and
    // checked at once.
    void searchFindsAndSavesWhileTheWindowAnswers()
    {
        // No tartiport is set, so the window knows nothing of this scale until the search finds
        // it.
        FakeScale scale(*m_pairs[1], FakeScale::Protocol::PrintLine, line(4800),
                        {{FakeWeight::Kind::Stable, "1.234"}});
        auto w = opened();
        QCOMPARE(scaleRow(w->model()), -1);
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        ScaleSearchDialog* dialog = w->scaleSearch();
        QVERIFY(dialog);
        QVERIFY(dialog->searching());
        // ticks grows only while the main event loop runs, so its count measures how responsive
        // the window stays. sampler keeps the last progress text seen while the range is above 1.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);
        QString shownLimit;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (dialog->searching() && dialog->progress()->maximum() > 1)
                shownLimit = dialog->progress()->text();
        });
        sampler.start(50);
        QElapsedTimer clock;
        clock.start();
        QSignalSpy finished(dialog, &ScaleSearchDialog::searchFinished);
        QVERIFY(finished.wait(60000));
        // The window's loop ran all along: about one tick every 20 ms of the search.
        QVERIFY2(ticks > clock.elapsed() / 40,
                 qPrintable(QStringLiteral("%1 in %2 ms").arg(ticks).arg(clock.elapsed())));
        // Requires text such as "3 / 12 adım — en geç 40 sn".
        QVERIFY2(
            shownLimit.contains(QRegularExpression(QStringLiteral("^\\d+ / \\d+ adım — en geç \\d+ sn$"))),
            qPrintable(shownLimit));

        QTableWidget* list = dialog->list();
        QCOMPARE(list->rowCount(), 1);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->item(0, c)->text();
        // Port, speed, framing, protocol, weight with a decimal comma, then the pty's device path.
        QCOMPARE(cells,
                 (QStringList{"COM2", "4800", "8N1", "yazdir", "1,234 kg", m_pairs[1]->programDevice()}));
        QVERIFY2(dialog->statusText().contains(
                     QStringLiteral("COM1 (%1) atlandı: müşteri ekranının portu (teraziport)")
                         .arg(m_pairs[0]->programDevice())),
                 qPrintable(dialog->statusText()));
        QVERIFY(dialog->saveButton()->isEnabled());

        QSignalSpy checked(w.get(), &SummaryWindow::runFinished);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // The settings are checked right after the click, before any wait, so saving must happen
        // synchronously. The check run comes after it.
        QCOMPARE(m_folder->get(QStringLiteral("tartiport")), QStringLiteral("2"));
        QCOMPARE(m_folder->get(QStringLiteral("tartihiz")), QStringLiteral("4800"));
        QCOMPARE(m_folder->get(QStringLiteral("tartiprotokol")), QStringLiteral("yazdir"));
        QVERIFY(checked.wait(30000));
        const int row = scaleRow(w->model());
        QVERIFY(row >= 0);
        // A weight of 1.234 from this fake shows that the new run read the saved port.
        QCOMPARE(w->model().verdict(row).weight, 1.234);
    }

    // DURDUR ends the search between two reads; closing the window while it searches leaves no
    // worker behind.
    void searchStops()
    {
        auto w = opened(1000);
        w->openScaleSearch();
        ScaleSearchDialog* dialog = w->scaleSearch();
        QVERIFY(dialog);
        // Lets the search get under way before it is stopped.
        QTest::qWait(300);
        QSignalSpy finished(dialog, &ScaleSearchDialog::searchFinished);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(dialog->stopButton(), Qt::LeftButton);
        QVERIFY(finished.wait(5000));
        // Stopping must take under 500 ms, so the search has to end between reads rather than run
        // to its end.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(dialog->result().stopped);
        QCOMPARE(dialog->progress()->text(), QStringLiteral("durduruldu"));

        dialog->close();
        // The dialog pointer may clear only after close is processed, hence QTRY.
        QTRY_VERIFY(!w->scaleSearch());
        w->openScaleSearch();
        QVERIFY(w->scaleSearch() && w->scaleSearch()->searching());
        clock.restart();
        // Closing and destroying the window mid-search must finish within 1000 ms. This shows
        // teardown ends the worker instead of waiting out the search.
        w->close();
        w.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_MAIN(tst_summaryscale)
#include "tst_summaryscale.moc"
