#pragma once

#include "platform/process.h"

// The interpreter is the program named by ComSpec, called as "ComSpec /c COMMAND", when that is
// set; otherwise "/bin/sh -c COMMAND". The command is one argument, so nothing needs quoting.
class PosixProcesses final : public Processes
{
public:
    Started start(const QString& command) override;
};

// Puts a folder first on PATH, so the commands we run find the programs in it before the system's.
void PrependToPath(const QString& folder);
