#pragma once

#include <QString>

// The address text goes into a command line that the shell runs, and it comes from the settings
// file, where anyone can type anything. Only an IPv4 or IPv6 address or a host name passes:
// ASCII letters, digits, '.', '-' and ':', not beginning with '-' (which ping would take for an
// option). Every other text, blanks and line breaks included, is refused.
bool IsPingAddress(const QString& address);

// The address as the network test reads it from a slot: blanks around it removed, and blanks
// only, as the address was typed; a line break is no blank and makes the address invalid.
QString BlanksTrimmed(const QString& text);
