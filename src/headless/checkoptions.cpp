#include "headless/checkoptions.h"

#include "base/plaintext.h"

namespace headless {

namespace {

std::optional<Area> areaNamed(const QString& name)
{
    if (name == QLatin1String("printers"))
        return Area::Printers;
    if (name == QLatin1String("network"))
        return Area::Network;
    if (name == QLatin1String("display"))
        return Area::Display;
    if (name == QLatin1String("monitors"))
        return Area::Monitors;
    return std::nullopt;
}

// An argument as the one-line message shows it: a line break or another control character in it
// (anything can be passed) would split the line that monitoring reads.
QString shown(const QString& arg)
{
    return plaintext::Plain(arg);
}

Options failed(const QString& why)
{
    Options o;
    o.error = why;
    return o;
}

} // namespace

QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

bool WantsHeadless(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (a.startsWith(QLatin1String("--")) || a == QLatin1String("-h"))
            return true;
    return false;
}

bool WantsSummary(const QStringList& arguments)
{
    // Qt's own window options (one '-') may come with it, as with the console's window.
    QStringList ours;
    for (const QString& a : arguments)
        if (a.startsWith(QLatin1String("--")) || a == QLatin1String("-h"))
            ours << a;
    return ParseOptions(ours).mode == Mode::Summary;
}

Options ParseOptions(const QStringList& arguments)
{
    Options o;
    bool check = false, ports = false, version = false, help = false, drawer = false, summary = false;
    bool onlyGiven = false, timeoutGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        bool hasValue = false;
        // --opt=value and --opt value are both taken for options with a value.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('='));
            arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        const auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        const bool needsValue = arg == QLatin1String("--drawer") || arg == QLatin1String("--only") ||
                                arg == QLatin1String("--prometheus") || arg == QLatin1String("--timeout");
        if (hasValue && !needsValue)
            return failed(shown(arg) + QStringLiteral(" değer almaz"));

        if (arg == QLatin1String("--check")) {
            check = true;
        } else if (arg == QLatin1String("--print")) {
            o.print = true;
        } else if (arg == QLatin1String("--json")) {
            o.json = true;
        } else if (arg == QLatin1String("--summary")) {
            summary = true;
        } else if (arg == QLatin1String("--ports")) {
            ports = true;
        } else if (arg == QLatin1String("--version")) {
            version = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            help = true;
        } else if (arg == QLatin1String("--drawer")) {
            if (!takeValue())
                return failed(QStringLiteral("--drawer bir yuva numarası ister (1-10)"));
            bool ok = false;
            o.drawerSlot = value.toInt(&ok);
            if (!ok || o.drawerSlot < 1 || o.drawerSlot > 10)
                return failed(QStringLiteral("--drawer: yuva numarası 1 ile 10 arasında olmalı: ") +
                              shown(value));
            drawer = true;
        } else if (arg == QLatin1String("--only")) {
            if (!takeValue())
                return failed(
                    QStringLiteral("--only bir alan listesi ister (printers,network,display,monitors)"));
            o.areas.clear();
            for (const QString& name : value.split(QLatin1Char(','))) {
                const std::optional<Area> area = areaNamed(name.trimmed());
                if (!area)
                    return failed(QStringLiteral("--only: bilinmeyen alan: \"%1\" "
                                                 "(printers, network, display, monitors)")
                                      .arg(shown(name)));
                o.areas.insert(*area);
            }
            onlyGiven = true;
        } else if (arg == QLatin1String("--prometheus")) {
            if (!takeValue() || value.isEmpty())
                return failed(QStringLiteral("--prometheus bir dosya adı ister"));
            o.prometheusFile = value;
        } else if (arg == QLatin1String("--timeout")) {
            if (!takeValue())
                return failed(QStringLiteral("--timeout saniye ister"));
            bool ok = false;
            o.timeoutSeconds = value.toInt(&ok);
            if (!ok || o.timeoutSeconds < 1 || o.timeoutSeconds > 3600)
                return failed(QStringLiteral("--timeout: 1 ile 3600 arasında bir saniye sayısı olmalı: ") +
                              shown(value));
            timeoutGiven = true;
        } else {
            return failed(QStringLiteral("bilinmeyen seçenek: ") + shown(arg) + QStringLiteral(" (--help)"));
        }
    }

    const int modes = int(check) + int(drawer) + int(ports);
    if (summary && !help && !version) {
        // The window checks everything itself and shows the result: nothing to choose.
        if (arguments.size() > 1)
            return failed(QStringLiteral("--summary başka seçenekle kullanılmaz"));
        o.mode = Mode::Summary;
        return o;
    }
    if (help) {
        o.mode = Mode::Help;
        return o;
    }
    if (version) {
        o.mode = Mode::Version;
        return o;
    }
    if (modes > 1)
        return failed(QStringLiteral("--check, --drawer ve --ports birlikte kullanılamaz"));
    if (modes == 0)
        return failed(
            QStringLiteral("ne yapılacağı belli değil: --check, --drawer N ya da --ports (--help)"));
    o.mode = check ? Mode::Check : drawer ? Mode::Drawer : Mode::Ports;
    if (o.mode != Mode::Check && (o.print || onlyGiven))
        return failed(QStringLiteral("--print ve --only yalnız --check ile kullanılır"));
    if (o.mode == Mode::Ports && (timeoutGiven || !o.prometheusFile.isEmpty()))
        return failed(QStringLiteral("--timeout ve --prometheus --ports ile kullanılmaz"));
    return o;
}

QString UsageText()
{
    return QStringLiteral(
        "Kullanım: vorkasta [SEÇENEK]...\n"
        "Seçeneksiz: test penceresi açılır.\n"
        "\n"
        "  --check              ayarlı aygıtları pencere açmadan denetler (kağıt basmaz)\n"
        "  --check --print      ayrıca her yazıcıya örnek fiş basar, müşteri ekranına iki satır yazar\n"
        "  --drawer N           N. yuvanın fiş yazıcısına bağlı para çekmecesini açar\n"
        "  --ports              görülen COM portlarını listeler (teraziport için)\n"
        "  --summary            Donanım Durumu penceresini açar: her aygıt bir bakışta\n"
        "  --json               sonucu tek bir JSON belgesi olarak yazar\n"
        "  --only ALANLAR       yalnız bu alanlar: printers,network,display,monitors\n"
        "  --prometheus DOSYA   sonucu node-exporter metin dosyası olarak da yazar\n"
        "  --timeout SANİYE     denetimin en uzun süresi (varsayılan 15)\n"
        "  --version            sürümü yazar\n"
        "  --help, -h           bu yardımı yazar\n"
        "\n"
        "Çıkış durumu: 0 hepsi tamam, 1 uyarı, 2 hata, 3 denetim yapılamadı.\n");
}

} // namespace headless
