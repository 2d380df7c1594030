#pragma once

#include <QDateTime>
#include <QString>

// Oracle's DATE values as text: the session's date format, and the form a grid or a label
// shows a DATE in.

// The Qt form of an Oracle date format ("DD.MM.YYYY HH24:MI:SS" is "dd.MM.yyyy HH:mm:ss").
QString qtDateFormat(const QString &oracleFormat);
// A DATE as a grid or a label shows it: in the date format, followed by its time of day
// (" HH24:MI:SS") when it has one and the format shows none.
QString dateTimeDisplayText(const QDateTime &value, const QString &oracleFormat);
// The value of such a text; invalid when the text is none.
QDateTime dateTimeFromDisplayText(const QString &text, const QString &oracleFormat);
