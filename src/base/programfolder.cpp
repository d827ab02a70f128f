/*
 * Resolves the program folder from a process-wide override, else the folder the build names, else
 * the executable's folder; the adapter folder always follows the executable.
 */
#include "base/programfolder.h"

#include <QCoreApplication>

namespace {
QString& overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
#ifdef VORKASTA_SETTINGS_FOLDER
    return QStringLiteral(VORKASTA_SETTINGS_FOLDER);
#else
    return QCoreApplication::applicationDirPath();
#endif
}

void SetProgramFolder(const QString& folder)
{
    overrideFolder() = folder;
}

QString AdapterFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/adapters");
}
