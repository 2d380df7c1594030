#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Reads a compact compound index file by its published layout, checking its structure as
// it goes (node kinds, key counts, free space, sibling links, interior keys equal to the
// last key below them). Throws std::runtime_error on the first fault.
struct CdxTagContents {
    QString name;
    QString expression;
    int keyLength = 0;
    std::vector<std::pair<QByteArray, quint32>> entries; // key and record number, in order
};

std::vector<CdxTagContents> readCdx(const QString &path);
