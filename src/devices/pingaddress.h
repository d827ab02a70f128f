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

// The network test's command: the system's ping with two echo requests ("ping 127.0.0.1 -n 2");
// the ping adapter on the children's PATH speaks this form.
QString PingCommand(const QString& address);

// Whether the command's output shows a reply: it holds "TTL", case and all.
bool RepliesFound(const QString& output);
