#pragma once

#include <QString>

// The till's program folder: the settings file and the ports/ folder. It is the folder of the
// executable, whatever the working directory is, unless the build names another one
// (VORKASTA_SETTINGS_FOLDER): the Debian package keeps them in /opt/vorkasta, which the group
// vorkasta may write, and the program in a folder only root may write.
QString ProgramFolder();

// Tests and tools point the program at another folder; an empty text restores the default.
void SetProgramFolder(const QString& folder);

// The ping adapter's folder: adapters/ beside the executable, never in the program folder, since
// what the program runs must be as safe from the settings' writers as the executable itself.
QString AdapterFolder();
