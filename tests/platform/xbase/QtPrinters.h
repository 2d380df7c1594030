#pragma once

#include <QString>
#include <ostream>

// Shows Qt strings as text in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
