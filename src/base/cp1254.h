#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Windows-1254, the code page of a Turkish Windows till: the settings file, command lines and
// the customer display speak it. A table of our own: fast, and the same on every Qt build.
namespace cp1254 {

QString decode(QByteArrayView bytes);

// The bytes of `text`, or nothing when a character has no place in the code page.
std::optional<QByteArray> encode(QStringView text);

} // namespace cp1254
