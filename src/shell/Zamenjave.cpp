#include "Zamenjave.h"

#include "MainSettings.h"

namespace {

bool continuesName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// wholeWord: the occurrence must also not be followed by a character of a name.
QString replaceGuarded(const QString &text, const QString &oldText, const QString &newText, bool wholeWord)
{
    static const QString separators = QStringLiteral("\n\r\t+*. (=,<>/'");
    const QString old = oldText.toUpper();
    if (old.isEmpty())
        return text;
    QString result;
    qsizetype restStart = 0;
    while (true) {
        const qsizetype hit = text.indexOf(old, restStart, Qt::CaseInsensitive);
        if (hit < 0) {
            result += QStringView(text).mid(restStart);
            return result;
        }
        const QChar before = hit == restStart ? QChar(u'#') : text.at(hit - 1);
        const qsizetype end = hit + old.size();
        bool replace = separators.contains(before);
        if (replace && wholeWord && end < text.size() && continuesName(text.at(end)))
            replace = false;
        result += QStringView(text).mid(restStart, hit - restStart);
        if (replace)
            result += newText;
        else
            result += QStringView(text).mid(hit, old.size());
        restStart = end;
    }
}

} // namespace

QString zamenjaj(const QString &nizUkaz, const QString &nizOld, const QString &nizNew)
{
    return replaceGuarded(nizUkaz, nizOld, nizNew, false);
}

QString zamenjave(const QString &niz, const QString &tip, const QString &currUserAsTavn,
                  const QString &currUserAsFaktur)
{
    const QString &u = currUserAsTavn;
    const QString &f = currUserAsFaktur;
    QString text = niz;
    if (tip == u"SKRIPTA") {
        text = zamenjaj(text, QStringLiteral("TAVN."), u + u'.');
        text = zamenjaj(text, QStringLiteral("'TAVN'"), u'\'' + u + u'\'');
        text = zamenjaj(text, QStringLiteral("FAKTUR."), f + u'.');
        text = zamenjaj(text, QStringLiteral("'FAKTUR'"), u'\'' + f + u'\'');
        text = replaceGuarded(text, QStringLiteral("TO ZDR"), QStringLiteral("TO G") + u.mid(1), true);
    } else {
        text = zamenjaj(text, QStringLiteral("TAVN "), u + u' ');
        text = zamenjaj(text, QStringLiteral("FAKTUR "), f + u' ');
    }
    return text;
}

QString zamenjave(const MainSettings &settings, const QString &niz, const QString &tip)
{
    return zamenjave(niz, tip, settings.currUserAsTavn, settings.currUserAsFaktur);
}
