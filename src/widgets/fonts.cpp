#include "widgets/fonts.h"

#include <QHash>

namespace {

// Liberation keeps Arial's and Times New Roman's metrics; DejaVu Sans Condensed is nearest
// to Tahoma's width; the heavy DejaVu Sans Bold stands in for Arial Black.
const QHash<QString, QString>& installedFamilies()
{
    static const QHash<QString, QString> families = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans")},
    };
    return families;
}

} // namespace

void InstallFontSubstitutions()
{
    for (auto it = installedFamilies().cbegin(); it != installedFamilies().cend(); ++it)
        QFont::insertSubstitution(it.key(), it.value());
}

QFont LayoutFont(const QString& family, double points, bool bold, bool italic)
{
    // Asking for the installed family straight away spares the font database a failed
    // search per font (most of the start-up time otherwise).
    QFont f(installedFamilies().value(family, family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}
