// The terminal's options, in process.
#include "headless/checkoptions.h"

#include <QTest>

using namespace headless;

// Data-driven QtTest cases for ParseOptions and WantsHeadless, run in process without a window
// through QTEST_GUILESS_MAIN.
class tst_options : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the arguments, the mode expected on success and a fragment the error must
    // contain; an empty fragment means the row must parse cleanly, and rows with a fragment never
    // have their mode compared.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("check") << QStringList{"--check"} << int(Mode::Check) << "";
        // Every flag that may join --check at once, with values given as separate arguments, and
        // all of it must still come out as Mode::Check.
        QTest::newRow("everything") << QStringList{"--check",      "--print",
                                                   "--json",       "--only=network,display",
                                                   "--prometheus", "/x.prom",
                                                   "--timeout",    "30"}
                                    << int(Mode::Check) << "";
        QTest::newRow("drawer") << QStringList{"--drawer", "10", "--json"} << int(Mode::Drawer) << "";
        QTest::newRow("ports") << QStringList{"--ports"} << int(Mode::Ports) << "";
        QTest::newRow("find scale") << QStringList{"--find-scale", "--save", "--json"} << int(Mode::FindScale)
                                    << "";
        // Rows from here on expect failure. The fragment names the offending option or the allowed
        // range, so a row passes whatever wording surrounds it; for example, drawer slots 0, 11
        // and "x" all expect "1 ile 10".
        QTest::newRow("save without search") << QStringList{"--check", "--save"} << 0 << "--save";
        QTest::newRow("search and check") << QStringList{"--find-scale", "--check"} << 0 << "birlikte";
        QTest::newRow("search with a time")
            << QStringList{"--find-scale", "--timeout", "5"} << 0 << "--find-scale";
        QTest::newRow("service") << QStringList{"--print", "--service", "3"} << int(Mode::Service) << "";
        QTest::newRow("service, other order")
            << QStringList{"--service=10", "--json", "--print"} << int(Mode::Service) << "";
        // --service is accepted only together with --print, and --print alone asks for a mode, so
        // each is rejected on its own.
        QTest::newRow("service without print") << QStringList{"--service", "1"} << 0 << "yalnız --print ile";
        QTest::newRow("print alone") << QStringList{"--print"} << 0 << "--print --service N";
        QTest::newRow("check print and service")
            << QStringList{"--check", "--print", "--service", "1"} << 0 << "birlikte";
        QTest::newRow("drawer and service")
            << QStringList{"--drawer", "1", "--print", "--service", "2"} << 0 << "birlikte";
        QTest::newRow("service 11") << QStringList{"--print", "--service", "11"} << 0 << "1 ile 10";
        QTest::newRow("service no slot") << QStringList{"--print", "--service"} << 0 << "--service";
        QTest::newRow("service with only")
            << QStringList{"--print", "--service", "1", "--only", "printers"} << 0 << "--only";
        // --help beside another mode decides the mode instead of raising a conflict.
        QTest::newRow("help wins") << QStringList{"--check", "--help"} << int(Mode::Help) << "";
        QTest::newRow("-h") << QStringList{"-h"} << int(Mode::Help) << "";
        QTest::newRow("version") << QStringList{"--version"} << int(Mode::Version) << "";
        QTest::newRow("unknown") << QStringList{"--check", "--colour"} << 0 << "--colour";
        QTest::newRow("single dash") << QStringList{"--check", "-v"} << 0 << "-v";
        QTest::newRow("bad area") << QStringList{"--check", "--only", "network,printer"} << 0 << "printer";
        // An empty --only value is rejected as an unknown area rather than read as no filter.
        QTest::newRow("empty area") << QStringList{"--check", "--only", ""} << 0 << "bilinmeyen alan";
        QTest::newRow("drawer 0") << QStringList{"--drawer", "0"} << 0 << "1 ile 10";
        QTest::newRow("drawer 11") << QStringList{"--drawer", "11"} << 0 << "1 ile 10";
        QTest::newRow("drawer x") << QStringList{"--drawer", "x"} << 0 << "1 ile 10";
        QTest::newRow("drawer no slot") << QStringList{"--drawer"} << 0 << "--drawer";
        QTest::newRow("two modes") << QStringList{"--check", "--ports"} << 0 << "birlikte";
        QTest::newRow("print without check") << QStringList{"--drawer", "1", "--print"} << 0 << "--print";
        QTest::newRow("no mode") << QStringList{"--json"} << 0 << "--check";
        QTest::newRow("timeout text") << QStringList{"--check", "--timeout", "5s"} << 0 << "--timeout";
        QTest::newRow("timeout zero") << QStringList{"--check", "--timeout", "0"} << 0 << "1 ile 3600";
        QTest::newRow("value on flag") << QStringList{"--check=1"} << 0 << "değer almaz";
        // Whatever an argument holds, the reason stays one line (found by the options fuzzer).
        QTest::newRow("line break in an option") << QStringList{"--che\nck"} << 0 << "--che?ck";
        // As with option names, the line break inside a value appears as "?" inside quotes.
        QTest::newRow("line break in a value")
            << QStringList{"--check", "--only", "printers,x\ny"} << 0 << "\"x?y\"";
    }
    // Every row must first be taken by WantsHeadless, even rows that then fail, so each parse
    // error is tested on an argument list that the headless path receives.
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(int, mode);
        QFETCH(QString, errorHas);
        QVERIFY(WantsHeadless(args));
        const Options o = ParseOptions(args);
        if (!errorHas.isEmpty()) {
            QVERIFY2(o.error.contains(errorHas), qPrintable(o.error));
            // A failing row's message must stay on one line, whatever the arguments hold.
            QVERIFY(!o.error.contains('\n'));
            return;
        }
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        // The mode is compared as an int because the data column stores it as an int.
        QCOMPARE(int(o.mode), mode);
    }

    // Checks the parsed values, not only the mode: a space after a comma in --only is dropped, and
    // --timeout also accepts the "=" form.
    void optionValues()
    {
        const Options o = ParseOptions({"--check", "--print", "--only", "network, display", "--timeout=30",
                                        "--prometheus", "/x.prom", "--json"});
        QCOMPARE(o.areas, (QSet<Area>{Area::Network, Area::Display}));
        QVERIFY(o.print && o.json);
        QCOMPARE(o.timeoutSeconds, 30);
        QCOMPARE(o.prometheusFile, QString("/x.prom"));
        QCOMPARE(ParseOptions({"--drawer", "7"}).drawerSlot, 7);
        // The service receipt gets its full follow-up unless a time is given.
        const Options service = ParseOptions({"--print", "--service", "4"});
        QCOMPARE(service.serviceSlot, 4);
        // Without --timeout, a service run takes ServiceTimeoutSeconds; an explicit 20 in the next
        // line replaces it.
        QCOMPARE(service.timeoutSeconds, ServiceTimeoutSeconds);
        QCOMPARE(ParseOptions({"--print", "--service", "4", "--timeout", "20"}).timeoutSeconds, 20);
        // --check without --only selects 5 areas, and "--only scale" narrows that to Scale alone.
        QCOMPARE(ParseOptions({"--check"}).areas.size(), 5);
        QCOMPARE(ParseOptions({"--check", "--only", "scale"}).areas, QSet<Area>{Area::Scale});
        // Qt's own window options keep the window.
        QVERIFY(!WantsHeadless({"-platform", "offscreen"}));
        // An empty argument list also keeps the window.
        QVERIFY(!WantsHeadless({}));
    }

    // --summary stands alone: even --json beside it fails with exactly this message, and the usage
    // text must list the option.
    void summaryOption()
    {
        QCOMPARE(ParseOptions({QStringLiteral("--summary")}).mode, Mode::Summary);
        QCOMPARE(ParseOptions({QStringLiteral("--summary"), QStringLiteral("--json")}).error,
                 QStringLiteral("--summary başka seçenekle kullanılmaz"));
        QVERIFY(UsageText().contains(QStringLiteral("--summary")));
    }
};

QTEST_GUILESS_MAIN(tst_options)
#include "tst_options.moc"
