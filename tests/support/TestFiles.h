#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh folder for one test, removed afterwards.
class TestFolder {
public:
    TestFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Writes bytes to a file of the folder and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray readBytes(const QString &path);

// The checkout's folder of test fixtures.
QString fixturePath(const QString &name);

// A Python interpreter that has the dbf module (Debian package python3-dbf), or empty.
QString pythonWithDbf();
