/*
 * Turns the program's command-line arguments into one Options value in two passes. ParseOptions
 * walks the arguments once: plain flags go to takeFlag, options with a value go to
 * takeValueOption, and a Given record notes which options appeared. withMode then settles the
 * single mode and turns away combinations that do not go together. Every rejection comes back
 * through failed() as an Options whose error holds one line, with any text the user typed passed
 * through shown first. WantsHeadless and WantsSummary let the caller pick the window or a headless
 * run before the full parse.
 */
#include "headless/checkoptions.h"

#include "base/plaintext.h"

namespace headless {

namespace {

// Names must match exactly, including case, so "Printers" gives nothing. takeAreas trims the
// spaces around each name before asking, which makes "printers, scale" work.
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
    if (name == QLatin1String("scale"))
        return Area::Scale;
    return std::nullopt;
}

// An argument as the one-line message shows it: a line break or another control character in it
// (anything can be passed) would split the line that monitoring reads.
QString shown(const QString& arg)
{
    return plaintext::Plain(arg);
}

// Everything but error keeps its default, and the mode stays Window, so WantsSummary never reads a
// rejected command line as a summary request.
Options failed(const QString& why)
{
    Options o;
    o.error = why;
    return o;
}

// Which options were given, beyond the values they set.
struct Given
{
    bool check = false, ports = false, version = false, help = false, drawer = false, summary = false;
    bool findScale = false;
    bool service = false;
    // only and timeout are kept so later checks can tell an explicit --only or --timeout from the
    // defaults (all areas, 15 s). --prometheus needs no flag of its own: its use shows as a
    // non-empty prometheusFile.
    bool only = false, timeout = false;
};

// ParseOptions asks this before takeFlag, so a name listed here never reaches takeFlag. Each name
// here must also have a branch in takeValueOption, or its value would be taken and silently
// ignored.
bool takesValue(const QString& arg)
{
    return arg == QLatin1String("--drawer") || arg == QLatin1String("--service") ||
           arg == QLatin1String("--only") || arg == QLatin1String("--prometheus") ||
           arg == QLatin1String("--timeout");
}

// An option without a value; false when it is none of ours.
bool takeFlag(const QString& arg, Options& o, Given& given)
{
    // --print, --json and --save go straight into Options because they only modify a mode. The
    // mode options set only Given, so that withMode can count them.
    if (arg == QLatin1String("--check"))
        given.check = true;
    else if (arg == QLatin1String("--print"))
        o.print = true;
    else if (arg == QLatin1String("--json"))
        o.json = true;
    else if (arg == QLatin1String("--summary"))
        given.summary = true;
    else if (arg == QLatin1String("--ports"))
        given.ports = true;
    else if (arg == QLatin1String("--find-scale"))
        given.findScale = true;
    else if (arg == QLatin1String("--save"))
        o.save = true;
    else if (arg == QLatin1String("--version"))
        given.version = true;
    else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
        given.help = true;
    else
        return false;
    return true;
}

// The default all-areas set is cleared first, so when --only is repeated only the last list
// counts. For example, "printers, scale,printers" gives {Printers, Scale}: repeats collapse in the
// set. An empty piece, as in "printers,,scale" or a trailing comma, is not an area name and is
// rejected.
QString takeAreas(const QString& value, Options& o)
{
    o.areas.clear();
    for (const QString& name : value.split(QLatin1Char(','))) {
        const std::optional<Area> area = areaNamed(name.trimmed());
        if (!area)
            return QStringLiteral(
                       "--only: bilinmeyen alan: \"%1\" (printers, network, display, monitors, scale)")
                .arg(shown(name));
        o.areas.insert(*area);
    }
    return {};
}

// An option with a value, nothing when the arguments ended before it; why it cannot be used,
// empty when it can.
QString takeValueOption(const QString& arg, const std::optional<QString>& value, Options& o, Given& given)
{
    // For each numeric option, toInt sets ok to false when the text is not a whole number, so
    // "abc", "5x" and an empty "--drawer=" are all rejected. A slot is written into o before its
    // range check, but any error makes ParseOptions return failed() and drop o.
    bool ok = false;
    if (arg == QLatin1String("--drawer")) {
        if (!value)
            return QStringLiteral("--drawer bir yuva numarası ister (1-10)");
        o.drawerSlot = value->toInt(&ok);
        if (!ok || o.drawerSlot < 1 || o.drawerSlot > 10)
            return QStringLiteral("--drawer: yuva numarası 1 ile 10 arasında olmalı: ") + shown(*value);
        given.drawer = true;
    } else if (arg == QLatin1String("--service")) {
        if (!value)
            return QStringLiteral("--service bir yuva numarası ister (1-10)");
        o.serviceSlot = value->toInt(&ok);
        if (!ok || o.serviceSlot < 1 || o.serviceSlot > 10)
            return QStringLiteral("--service: yuva numarası 1 ile 10 arasında olmalı: ") + shown(*value);
        given.service = true;
    } else if (arg == QLatin1String("--only")) {
        if (!value)
            return QStringLiteral("--only bir alan listesi ister (printers,network,display,monitors,scale)");
        given.only = true;
        return takeAreas(*value, o);
    } else if (arg == QLatin1String("--prometheus")) {
        // Unlike the numeric options, an empty value can't be caught by toInt here, so
        // --prometheus= is refused outright.
        if (!value || value->isEmpty())
            return QStringLiteral("--prometheus bir dosya adı ister");
        o.prometheusFile = *value;
    } else if (arg == QLatin1String("--timeout")) {
        if (!value)
            return QStringLiteral("--timeout saniye ister");
        o.timeoutSeconds = value->toInt(&ok);
        if (!ok || o.timeoutSeconds < 1 || o.timeoutSeconds > 3600)
            return QStringLiteral("--timeout: 1 ile 3600 arasında bir saniye sayısı olmalı: ") +
                   shown(*value);
        given.timeout = true;
    }
    // Returning empty here means the option was taken.
    return {};
}

// --service N prints, so it comes with --print, as the receipt of --check does; it prints one
// receipt and checks nothing, so the check's areas and its metrics file do not go with it.
Options withService(Options o, const Given& given)
{
    if (!o.print)
        return failed(
            QStringLiteral("--service N yalnız --print ile kullanılır: vorkasta --print --service N"));
    if (given.only || !o.prometheusFile.isEmpty())
        return failed(QStringLiteral("--only ve --prometheus --print --service ile kullanılmaz"));
    // The receipt is followed as long as every receipt is (30 s), unless told otherwise.
    if (!given.timeout)
        o.timeoutSeconds = ServiceTimeoutSeconds;
    return o;
}

// The mode the options ask for, and the options that do not go with it.
Options withMode(Options o, const Given& given, qsizetype argumentCount)
{
    // --print does not count as a mode: it modifies --check, and together with --service it forms
    // the Service mode. For example, "--check --ports" gives 2 and is refused.
    const int modes =
        int(given.check) + int(given.drawer) + int(given.ports) + int(given.service) + int(given.findScale);
    // --summary is set aside when --help or --version is also given. argumentCount counts every
    // argument, values included, so "--summary --json" is 2 and refused. WantsSummary passes only
    // the double-dash arguments, so Qt's window options are not counted.
    if (given.summary && !given.help && !given.version) {
        // The window checks everything itself and shows the result: nothing to choose.
        if (argumentCount > 1)
            return failed(QStringLiteral("--summary başka seçenekle kullanılmaz"));
        o.mode = Mode::Summary;
        return o;
    }
    // Help and version return before any combination check, so "--help --check --ports" shows the
    // help instead of an error.
    if (given.help) {
        o.mode = Mode::Help;
        return o;
    }
    if (given.version) {
        o.mode = Mode::Version;
        return o;
    }
    if (modes > 1)
        return failed(QStringLiteral(
            "--check, --drawer, --ports, --print --service ve --find-scale birlikte kullanılamaz"));
    if (modes == 0)
        return failed(QStringLiteral("ne yapılacağı belli değil: --check, --drawer N, --print --service N, "
                                     "--ports ya da --find-scale (--help)"));
    // Exactly one mode flag is set at this point, so FindScale is the only case left when the
    // chain reaches its end.
    o.mode = given.check     ? Mode::Check
             : given.drawer  ? Mode::Drawer
             : given.service ? Mode::Service
             : given.ports   ? Mode::Ports
                             : Mode::FindScale;
    // This runs before the Service branch, so "--print --service 2 --save" is refused here.
    if (o.save && o.mode != Mode::FindScale)
        return failed(QStringLiteral("--save yalnız --find-scale ile kullanılır"));
    if (o.mode == Mode::Service)
        return withService(std::move(o), given);
    // --json is never checked, so it is accepted with every mode.
    if (o.mode != Mode::Check && (o.print || given.only))
        return failed(QStringLiteral("--print ve --only yalnız --check ile kullanılır"));
    if (o.mode == Mode::Ports && (given.timeout || !o.prometheusFile.isEmpty()))
        return failed(QStringLiteral("--timeout ve --prometheus --ports ile kullanılmaz"));
    // The search has its own limit, the sum of its windows, and no metrics to keep.
    if (o.mode == Mode::FindScale && (given.timeout || !o.prometheusFile.isEmpty()))
        return failed(QStringLiteral("--timeout ve --prometheus --find-scale ile kullanılmaz"));
    return o;
}

} // namespace

// Index 0, the program's own name, is skipped. Each argument is decoded with the locale's 8-bit
// encoding.
QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// Any double-dash argument counts, even an unknown one. A mistyped "--chek" therefore goes
// headless and gets the unknown-option error, instead of opening the window.
bool WantsHeadless(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (a.startsWith(QLatin1String("--")) || a == QLatin1String("-h"))
            return true;
    return false;
}

// The filtered list goes through the full parse, so "--summary --json" is not a summary request. A
// rejected list keeps mode Window.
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
    Given given;
    // The loop index also moves inside the body when an option takes its value from the next
    // argument.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        std::optional<QString> value;
        // --opt=value and --opt value are both taken for options with a value.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('='));
            arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        }
        if (!takesValue(arg)) {
            // A plain flag written with '=', such as "--check=1", is refused rather than read as
            // "--check".
            if (value)
                return failed(shown(arg) + QStringLiteral(" değer almaz"));
            if (!takeFlag(arg, o, given))
                return failed(QStringLiteral("bilinmeyen seçenek: ") + shown(arg) +
                              QStringLiteral(" (--help)"));
            continue;
        }
        // The next argument is taken even when it looks like an option, so in "--drawer --check"
        // the text "--check" is refused as a slot number. At the end of the list the value stays
        // empty, and takeValueOption reports the missing value.
        if (!value && i + 1 < arguments.size())
            value = arguments[++i];
        if (const QString why = takeValueOption(arg, value, o, given); !why.isEmpty())
            return failed(why);
    }
    // The size includes the values that were taken, which the --summary check relies on.
    return withMode(std::move(o), given, arguments.size());
}

// The defaults named in this text (15 s, and 35 s for the service receipt) must match
// Options::timeoutSeconds and ServiceTimeoutSeconds.
QString UsageText()
{
    return QStringLiteral(
        "Kullanım: vorkasta [SEÇENEK]...\n"
        "Seçeneksiz: test penceresi açılır.\n"
        "\n"
        "  --check              tanımlı aygıtları pencere açmadan denetler (kağıt basmaz)\n"
        "  --check --print      ayrıca her yazıcıya örnek fiş basar, müşteri ekranına iki satır yazar\n"
        "  --drawer N           N. yuvanın fiş yazıcısına bağlı para çekmecesini açar\n"
        "  --print --service N  N. yuvanın yazıcısına servis fişi basar (ham ESC/POS kuyruğu ister)\n"
        "  --ports              görülen COM portlarını (teraziport, tartiport için) ve USB yazıcıları "
        "listeler\n"
        "  --find-scale         teraziyi arar: bulunan her terazi için port, hız, çerçeve, protokol\n"
        "  --find-scale --save  ilk bulunan teraziyi ayarlara yazar (tartiport, tartihiz, tartiprotokol)\n"
        "  --summary            Donanım Durumu penceresini açar: her aygıt bir bakışta\n"
        "  --json               sonucu tek bir JSON belgesi olarak yazar\n"
        "  --only ALANLAR       yalnız bu alanlar: printers,network,display,monitors,scale\n"
        "  --prometheus DOSYA   sonucu node-exporter metin dosyası olarak da yazar\n"
        "  --timeout SANİYE     denetimin en uzun süresi (varsayılan 15; servis fişinde 35)\n"
        "  --version            sürümü yazar\n"
        "  --help, -h           bu yardımı yazar\n"
        "\n"
        "Çıkış durumu: 0 hepsi tamam, 1 uyarı, 2 hata, 3 denetim yapılamadı.\n"
        "Servis fişinde: 0 basıldı, 1 uyarıyla basıldı, 2 basılmadı, 3 yapılamadı.\n"
        "--find-scale: 0 terazi bulundu, 2 bulunamadı, 3 arama yapılamadı.\n");
}

} // namespace headless
