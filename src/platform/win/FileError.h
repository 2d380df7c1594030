#pragma once

#include <QString>
#include <stdexcept>

namespace win {

// A file could not be read or written; the message names the file and the reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace win
