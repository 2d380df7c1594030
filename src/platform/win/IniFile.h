#pragma once

#include "CodePage.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace win {

// An initialisation file with the semantics of the Windows profile functions: sections and
// keys match ignoring case, the first match wins, values are taken raw (blanks around
// keys and values trimmed, no quoting or escaping). Comments and lines the file does not
// understand are kept. A section that stands twice is read and written in its first copy,
// and erased whole. Every read sees the file as it is on disk now; every write replaces the
// file atomically, with CR LF line ends. The file is one the other programs of the system
// read too: Windows-1250, or UTF-8 marked by a byte-order mark (readAnsiFile, writeAnsiFile).
// A missing file reads as empty; a file that is not text throws FileError.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return path_; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // The value as a decimal integer; the default when the key is missing or not a number.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // The value as an integer, and whether it was a number at all.
    int readInteger(const QString &section, const QString &key, int defaultValue, bool *valid) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    void eraseKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Runs writes, which writes and erases through this object, and replaces the file once
    // at its end with everything they changed; reads inside see the changes. When writes
    // throws, or the file cannot be written, the file stays as it was.
    void writeAll(const std::function<void()> &writes);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    // The key=value lines of a section as they stand, keys and values trimmed.
    QStringList sectionValues(const QString &section) const;

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        QString text;  // the line as it stands in the file
        QString name;  // section or key name, trimmed
        QString value; // key value, trimmed
    };
    struct Content {
        std::vector<Line> lines;
        TextEncoding encoding = TextEncoding::Cp1250;
    };

    // The content as it is on disk, or as writeAll has changed it so far.
    Content load() const;
    // Replaces the file, or keeps the content for the end of writeAll.
    void store(Content content);
    void save(const Content &content) const;
    static Line parseLine(const QString &text);
    // Index of the section header, or -1.
    static int findSection(const Content &content, const QString &section);
    // Index one past the section's last line.
    static int sectionEnd(const Content &content, int header);
    static int findKey(const Content &content, int header, const QString &key);

    QString path_;
    std::optional<Content> pending_; // the content inside writeAll
};

} // namespace win
