#pragma once
// What the terminal front-end writes: UTF-8, flushed at once, so that the lines of a long run
// (a check, a scale search) reach a pipe or a log as they are written.
#include <QByteArray>
#include <QString>
#include <cstdio>

namespace headless {

inline void Write(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

} // namespace headless
