#pragma once

#include <QFont>
#include <QString>

// The layout names Windows fonts; these map them to installed families with the same
// metrics (Liberation) or the closest ones, so that captions fit their controls. Also sets
// the application's default font; call it once the application object exists.
void InstallFontSubstitutions();

// A font as the layout gives it: family, size in points, weight.
QFont LayoutFont(const QString& family, double points, bool bold = false, bool italic = false);
