#pragma once

#include <QString>

// The folder that holds the program: the settings file, the ports/ folder and the
// ping adapter live beside the executable, whatever the working directory is.
QString ProgramFolder();

// Tests and tools point the program at another folder; an empty text restores the default.
void SetProgramFolder(const QString& folder);
