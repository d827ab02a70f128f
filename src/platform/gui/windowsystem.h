#pragma once

#include <QTemporaryDir>
#include <memory>

class QString;

// Whether Qt can start a window system, before Qt tries: it ends the process when it cannot.
// Why not in *why, as one Turkish line. With a Wayland session and no X, Qt is told to use it.
bool WindowSystemAnswers(QString* why);

// Qt's platform start looks into the runtime folder and warns on standard error (mailed by cron
// every time) when XDG_RUNTIME_DIR is unset or not the user's own 0700 folder, as over SSH, from
// cron or after su. Such a run gets a private one for its own lifetime: the folder returned,
// which must outlive the application object; nothing when the given one will do.
std::unique_ptr<QTemporaryDir> PrivateRuntimeDirIfNeeded();
