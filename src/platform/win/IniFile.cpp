#include "IniFile.h"

#include "TextFile.h"

#include <QFileInfo>

namespace win {

IniFile::IniFile(QString path) : path_(std::move(path)) {}

IniFile::Line IniFile::parseLine(const QString &text)
{
    Line line;
    line.text = text;
    QString trimmed = text.trimmed();
    // byte-order marks before the text are no part of it
    while (trimmed.startsWith(QChar(0xFEFF)))
        trimmed = trimmed.mid(1).trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        line.kind = Line::Section;
        line.name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
        return line;
    }
    if (trimmed.startsWith(u';'))
        return line;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0)
        return line;
    line.kind = Line::Key;
    line.name = trimmed.left(eq).trimmed();
    line.value = trimmed.mid(eq + 1).trimmed();
    return line;
}

IniFile::Content IniFile::load() const
{
    if (pending_)
        return *pending_;
    Content content;
    if (!QFileInfo::exists(path_))
        return content;
    const TextFileContent read = readAnsiFile(path_);
    content.encoding = read.encoding;
    for (const QString &lineText : splitLines(read.text))
        content.lines.push_back(parseLine(lineText));
    return content;
}

void IniFile::store(Content content)
{
    if (pending_)
        *pending_ = std::move(content);
    else
        save(content);
}

void IniFile::writeAll(const std::function<void()> &writes)
{
    if (pending_) {
        writes();
        return;
    }
    pending_ = load();
    try {
        writes();
    } catch (...) {
        pending_.reset();
        throw;
    }
    const Content content = std::move(*pending_);
    pending_.reset();
    save(content);
}

void IniFile::save(const Content &content) const
{
    QString text;
    for (const Line &line : content.lines) {
        text += line.text;
        text += QStringLiteral("\r\n");
    }
    writeAnsiFile(path_, text, content.encoding);
}

int IniFile::findSection(const Content &content, const QString &section)
{
    for (size_t i = 0; i < content.lines.size(); ++i) {
        const Line &line = content.lines[i];
        if (line.kind == Line::Section && line.name.compare(section, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int IniFile::sectionEnd(const Content &content, int header)
{
    size_t i = static_cast<size_t>(header) + 1;
    while (i < content.lines.size() && content.lines[i].kind != Line::Section)
        ++i;
    return static_cast<int>(i);
}

int IniFile::findKey(const Content &content, int header, const QString &key)
{
    if (header < 0)
        return -1;
    const int end = sectionEnd(content, header);
    for (int i = header + 1; i < end; ++i) {
        const Line &line = content.lines[static_cast<size_t>(i)];
        if (line.kind == Line::Key && line.name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Content content = load();
    const int index = findKey(content, findSection(content, section), key);
    return index < 0 ? defaultValue : content.lines[static_cast<size_t>(index)].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    return readInteger(section, key, defaultValue, nullptr);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue, bool *valid) const
{
    const QString text = readString(section, key);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (valid)
        *valid = ok || text.isEmpty();
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Content content = load();
    int header = findSection(content, section);
    if (header < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = section;
        head.text = u'[' + section + u']';
        content.lines.push_back(head);
        header = static_cast<int>(content.lines.size()) - 1;
    }
    const int index = findKey(content, header, key);
    if (index >= 0) {
        Line &line = content.lines[static_cast<size_t>(index)];
        line.value = value.trimmed();
        line.text = line.name + u'=' + value;
    } else {
        // After the section's last non-blank line, so blank separators stay between sections.
        int at = sectionEnd(content, header);
        while (at > header + 1 && content.lines[static_cast<size_t>(at - 1)].text.trimmed().isEmpty())
            --at;
        Line line = parseLine(key + u'=' + value);
        content.lines.insert(content.lines.begin() + at, line);
    }
    store(std::move(content));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseKey(const QString &section, const QString &key)
{
    Content content = load();
    const int index = findKey(content, findSection(content, section), key);
    if (index < 0)
        return;
    content.lines.erase(content.lines.begin() + index);
    store(std::move(content));
}

void IniFile::eraseSection(const QString &section)
{
    Content content = load();
    int header = findSection(content, section);
    if (header < 0)
        return;
    // every copy, so that a section written after the erase is the one read
    for (; header >= 0; header = findSection(content, section))
        content.lines.erase(content.lines.begin() + header, content.lines.begin() + sectionEnd(content, header));
    store(std::move(content));
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(load(), section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Content content = load();
    return findKey(content, findSection(content, section), key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &line : load().lines) {
        if (line.kind == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    const Content content = load();
    const int header = findSection(content, section);
    QStringList names;
    if (header < 0)
        return names;
    const int end = sectionEnd(content, header);
    for (int i = header + 1; i < end; ++i) {
        const Line &line = content.lines[static_cast<size_t>(i)];
        if (line.kind == Line::Key && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::sectionValues(const QString &section) const
{
    const Content content = load();
    const int header = findSection(content, section);
    QStringList values;
    if (header < 0)
        return values;
    const int end = sectionEnd(content, header);
    for (int i = header + 1; i < end; ++i) {
        const Line &line = content.lines[static_cast<size_t>(i)];
        if (line.kind == Line::Key)
            values.append(line.name + u'=' + line.value);
    }
    return values;
}

} // namespace win
