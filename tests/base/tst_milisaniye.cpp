/*
 * Tests the milisaniye stamps: StampOf writes a time as nine digits, hours, minutes, seconds and
 * milliseconds, each zero-padded; MillisecondStamp reads the clock once; and ElapsedMs gives the
 * milliseconds from one stamp to the next, counting past midnight, or no value when either stamp
 * is malformed.
 */
#include "base/milisaniye.h"

#include <QTest>

using milisaniye::ElapsedMs;

class tst_milisaniye : public QObject
{
    Q_OBJECT
private slots:
    void stampIsNineDigitsOfOneReading_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("morning") << QTime(9, 5, 7, 42) << "090507042";
        // 5 ms must come out as 005: milliseconds are padded to three digits.
        QTest::newRow("5 ms past the second") << QTime(14, 5, 9, 5) << "140509005";
        QTest::newRow("last millisecond of the day") << QTime(23, 59, 59, 999) << "235959999";
        QTest::newRow("midnight") << QTime(0, 0, 0, 0) << "000000000";
    }
    void stampIsNineDigitsOfOneReading()
    {
        QFETCH(QTime, time);
        QFETCH(QString, stamp);
        QCOMPARE(milisaniye::StampOf(time), stamp);
    }

    void currentStampIsNow()
    {
        // The stamp is taken between two clock readings, so a correct one falls between them.
        const QTime before = QTime::currentTime();
        const QString stamp = milisaniye::MillisecondStamp();
        const QTime after = QTime::currentTime();
        QCOMPARE(stamp.size(), 9);
        // An invalid parse means the nine digits are not a time of day.
        const QTime read = QTime::fromString(stamp, QStringLiteral("HHmmsszzz"));
        QVERIFY(read.isValid());
        // If midnight passes between the readings, before is later than after and the range check
        // would fail for no fault.
        if (before <= after) // not across midnight
            QVERIFY(before <= read && read <= after);
    }

    void elapsedIsTrueTime_data()
    {
        QTest::addColumn<QString>("t0");
        QTest::addColumn<QString>("t1");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("within a minute") << "140509900"
                                         << "140510100" << qint64(200);
        QTest::newRow("across a minute") << "140559900"
                                         << "140600100" << qint64(200);
        QTest::newRow("across an hour") << "145959900"
                                        << "150000100" << qint64(200);
        // 23:59:59.900 to 00:00:00.100 is 200 ms, not a negative gap of nearly a day: a second
        // stamp earlier than the first is taken as the next day.
        QTest::newRow("across midnight") << "235959900"
                                         << "000000100" << qint64(200);
        // The same stamp gives 0, not a whole day.
        QTest::newRow("same stamp") << "120000000"
                                    << "120000000" << qint64(0);
        // The widest gap: 86,400,000 ms in a day less 1 gives 86,399,999.
        QTest::newRow("nearly a day") << "000000000"
                                      << "235959999" << qint64(86399999);
    }
    void elapsedIsTrueTime()
    {
        QFETCH(QString, t0);
        QFETCH(QString, t1);
        QFETCH(qint64, ms);
        QCOMPARE(ElapsedMs(t0, t1), std::optional<qint64>(ms));
    }

    void badStampsFail_data()
    {
        QTest::addColumn<QString>("t0");
        QTest::addColumn<QString>("t1");
        QTest::newRow("empty first") << ""
                                     << "140510100";
        QTest::newRow("empty second") << "140510100"
                                      << "";
        // Eight digits, one short of a stamp.
        QTest::newRow("too short") << "14051010"
                                   << "140510100";
        QTest::newRow("not digits") << "14:05:101"
                                    << "140510100";
        // Digits that are out of range for an hour or a minute fail as well.
        QTest::newRow("hour 24") << "240000000"
                                 << "140510100";
        QTest::newRow("minute 60") << "146000000"
                                   << "140510100";
    }
    void badStampsFail()
    {
        QFETCH(QString, t0);
        QFETCH(QString, t1);
        QVERIFY(!ElapsedMs(t0, t1).has_value());
    }
};

QTEST_APPLESS_MAIN(tst_milisaniye)
#include "tst_milisaniye.moc"
