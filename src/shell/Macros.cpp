#include "Macros.h"

#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>

void MacroTables::parse()
{
    if (!mcKeys.isEmpty() || !stMacro.isEmpty())
        return;
    enum { None, Key, Popup } kind = None;
    QString separator;
    for (const QString &line : currMacros) {
        if (line.startsWith(u'#')) {
            kind = Key;
            // A "#" line without a key still counts, so the keys stay in step with the texts.
            mcKeys.append(line.size() > 1 ? line.at(1) : QChar());
            mcMacro.append(QString());
            separator.clear();
        } else if (line.startsWith(u'/')) {
            kind = Popup;
            mcMacroHeader.append(line.mid(1));
            stMacro.append(QString());
            separator.clear();
        } else {
            if (kind == Key)
                mcMacro.last() += separator + line;
            else if (kind == Popup)
                stMacro.last() += separator + line;
            separator = QStringLiteral("\r\n");
        }
    }
}

QString MacroTables::keyMacro(QChar key, bool *found) const
{
    const qsizetype at = key.isNull() ? -1 : mcKeys.indexOf(key);
    if (found)
        *found = at >= 0;
    return at >= 0 ? mcMacro.at(at) : QString();
}

QStringList readMacroFile(const QString &currMacroFile)
{
    const QString path = win::localPath(currMacroFile);
    if (!QFileInfo::exists(path))
        return {};
    return win::splitLines(win::readTextFile(path).text);
}

void preberiMacroTipke(MacroTables &tables, QWidget *editForma, QMenu *pmMacros,
                       const std::function<void(QAction *)> &funcMacros)
{
    tables.parse();
    for (int n = 0; n < tables.nrMacros(); ++n) {
        auto *item = new QAction(tables.mcMacroHeader.at(n), editForma);
        item->setObjectName(QStringLiteral("Macro%1").arg(n + 1));
        QObject::connect(item, &QAction::triggered, item, [item, funcMacros] {
            if (funcMacros)
                funcMacros(item);
        });
        pmMacros->addAction(item);
    }
}

QString getClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    const QString text = clipboard->text();
    return text.size() > 10 ? QString() : text;
}

QString prepareInsertTemplate(const MacroTables &tables, bool newline, const QString &niz)
{
    return prepareInsertTemplate(tables, newline, niz, getClipboard());
}

QString prepareInsertTemplate(const MacroTables &tables, bool newline, const QString &niz, const QString &clip)
{
    const QString lineBreak = newline ? tables.p_newLine : QString();
    QString fill = clip;
    if (fill.isEmpty() || fill.size() > 10)
        fill = QStringLiteral("?");
    QString capital = fill;
    capital[0] = capital.at(0).toUpper();

    QString filled;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = niz.indexOf(QStringLiteral(":?"), from);
        if (at < 0) {
            filled += QStringView(niz).mid(from);
            break;
        }
        filled += QStringView(niz).mid(from, at - from);
        // The character before the ":?" as the text stands at that point.
        const bool afterBlank = !filled.isEmpty() && filled.back() == u' ';
        filled += afterBlank ? fill : capital;
        from = at + 2;
    }
    return lineBreak + filled + lineBreak + QChar(u'\0');
}

QString brezNL(const QString &niz)
{
    // Removing the LF of each CR LF pair until none is left also swallows the further
    // LFs that follow a CR directly.
    QString text;
    text.reserve(niz.size());
    for (qsizetype i = 0; i < niz.size(); ++i) {
        text += niz.at(i);
        if (niz.at(i) == u'\r') {
            while (i + 1 < niz.size() && niz.at(i + 1) == u'\n')
                ++i;
        }
    }
    return text;
}

TMacroKeys::Press TMacroKeys::keyPress(QChar key, qint64 nowMs)
{
    Press out;
    if (key.isNull() || !tables_.mcKeys.contains(key)) {
        if (pending() && !lastMacro_ && !lastKey_.isNull())
            out.insert = lastKey_;
        endPending();
        return out;
    }
    out.swallow = true;
    if (!pending()) {
        currNow_ = nowMs;
    } else if (key == lastKey_) {
        if (!lastMacro_ && double(nowMs - currNow_) > kHoldMs) {
            out.insert = tables_.keyMacro(key);
            currNow_ = nowMs + kDayMs; // further repeats do nothing
            lastMacro_ = true;
        }
    } else {
        if (!lastMacro_ && !lastKey_.isNull())
            out.insert = lastKey_;
        currNow_ = nowMs - kDayMs; // the new key produces its macro at its first repeat
        lastMacro_ = false;
    }
    lastKey_ = key;
    return out;
}

QString TMacroKeys::keyRelease(bool onlyAltOrCtrl)
{
    if (onlyAltOrCtrl)
        return {};
    QString out;
    if (pending() && !lastMacro_ && !lastKey_.isNull())
        out = lastKey_;
    endPending();
    return out;
}

TMacroKeys::Press TMacroKeys::keyPressEvent(const QKeyEvent *key)
{
    static const QList<int> modifiers{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr};
    if (modifiers.contains(key->key()))
        return {};
    const QString text = key->text();
    const bool ordinary = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    return keyPress(text.size() == 1 && !ordinary ? text.at(0) : QChar(), QDateTime::currentMSecsSinceEpoch());
}

QString TMacroKeys::keyReleaseEvent(const QKeyEvent *key)
{
    if (key->isAutoRepeat())
        return {};
    const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    return keyRelease(held == Qt::AltModifier || held == Qt::ControlModifier);
}

void TMacroKeys::endPending()
{
    currNow_ = kNone;
    lastKey_ = QChar();
    lastMacro_ = false;
}

QString insertableTemplate(QString text)
{
    text.remove(QChar(0));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
