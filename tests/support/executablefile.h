#pragma once

#include <QFile>
#include <QString>

// Writes `text` to `path` as a program its owner may run (a script standing in for the
// interpreter or for a system tool); the path, or an empty text when it could not be written.
inline QString WriteExecutable(const QString& path, const char* text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
        return {};
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
