#pragma once

#include <QString>
#include <optional>

// The port number stored as text (teraziport, tartiport): a decimal number, rounded; nothing for
// an empty text, a text that is no number, or a value outside -32768 to 32767.
std::optional<int> StoredPortNumber(const QString& text);
