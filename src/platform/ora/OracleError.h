#pragma once

#include <QString>
#include <stdexcept>

// An error of the Oracle access layer, read as Oracle's: "ORA-nnnnn: text". Line and
// position (from 1; 0 when unknown) point into the text the caller sent.
class EOracleError : public std::runtime_error {
public:
    EOracleError(int errorCode, const QString &message, int errorLine = 0, int errorPosition = 0);

    // "ORA-00942: table or view does not exist" and any further lines.
    QString message() const { return message_; }
    int errorCode() const { return code_; }
    int errorLine() const { return line_; }
    int errorPosition() const { return position_; }

    // Builds the text "ORA-nnnnn: " + text.
    static QString format(int errorCode, const QString &text);

private:
    int code_;
    QString message_;
    int line_;
    int position_;
};
