/*
 * Replaces each control character and each line or paragraph separator with '?', one for one, so
 * the text keeps its length; PlainLines lets CR and LF through.
 */
#include "base/plaintext.h"

namespace plaintext {

namespace {

bool control(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

} // namespace

QString Plain(QString text)
{
    for (QChar& c : text)
        if (control(c))
            c = QLatin1Char('?');
    return text;
}

QString PlainLines(QString text)
{
    for (QChar& c : text)
        if (control(c) && c != u'\r' && c != u'\n')
            c = QLatin1Char('?');
    return text;
}

} // namespace plaintext
