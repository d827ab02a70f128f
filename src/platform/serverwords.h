#pragma once

#include <QString>

// A message of the print server or of the system in Turkish where it is a known one. Any other
// is kept as it came and marked as the server's own words, so nobody takes it for ours; a
// message that only says a job is on its way ("Printing.") gives the empty text.
QString ServerWords(const QString& message);
