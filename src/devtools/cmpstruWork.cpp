/*
 * Compares two structure texts block by block, turns the differences into text for display or
 * file, and fetches a structure text from an Oracle package. The compare method walks the source
 * from one ### marker to the next, looks up the same header line in dest and passes both bodies to
 * compareBlock, whose empty answer means no difference. Each header is searched from the start of
 * dest, so block order does not matter. The line break found for one comparison stays in the
 * object for later ones. When fetching, prepare has to run before nextLine, and create does both
 * in that order.
 */
#include "devtools/cmpstruWork.h"

#include "platform/ora/OraclePackage.h"

namespace {

const QString kBlock = QStringLiteral("###");

// The text without its leading blanks and control characters.
QString stripLeading(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() <= 32)
        ++i;
    return text.mid(i);
}

} // namespace

// For "###TABLE#EMP#" the text after the marker is "TABLE#EMP#", its first # is at 5, and the
// result is "TABLE". Without a marker, or without a # in the next 300 characters, the result is
// empty.
QString TStructureCompare::headerType(const QString &header)
{
    const qsizetype start = header.indexOf(kBlock);
    if (start < 0)
        return QString();
    const QString after = header.mid(start + 3);
    const qsizetype end = after.left(300).indexOf(u'#');
    return end < 0 ? QString() : after.left(end);
}

QString TStructureCompare::headerName(const QString &header)
{
    const qsizetype start = header.indexOf(kBlock);
    if (start < 0)
        return QString();
    const QString after = header.mid(start + 3);
    const qsizetype typeEnd = after.left(300).indexOf(u'#');
    if (typeEnd < 0)
        return QString();
    // Continues behind the type's #: "EMP#" gives "EMP". The closing # must lie within 100
    // characters, otherwise the name is empty.
    const QString rest = after.mid(typeEnd + 1);
    const qsizetype end = rest.left(100).indexOf(u'#');
    return end < 0 ? QString() : rest.left(end);
}

// Takes dest by value because the table branch cuts matched lines out of its copy. Types other
// than INDEX... and TABLE report just the two sizes.
QString TStructureCompare::compareBlock(const QString &type, const QString &source, QString dest,
                                        const QString &lineBreak, const TStruTexts &texts)
{
    if (source == dest)
        return QString();
    if (type.startsWith(QStringLiteral("INDEX")))
        return source + QStringLiteral("  -->  ") + dest;
    if (type != u"TABLE")
        return texts.niEnako + u' ' + QString::number(source.size()) + QStringLiteral("  ") +
               QString::number(dest.size());
    QStringList added;
    QString prefix;
    for (const QString &line : source.split(lineBreak)) {
        QString r = stripLeading(line);
        if (r.isEmpty())
            continue;
        // Drops the blank and UNIQUE, 7 characters, so a primary key line matches with or without
        // that word.
        if (r.startsWith(QStringLiteral("PK_")) && r.endsWith(QStringLiteral("UNIQUE")))
            r.chop(7);
        if (r.startsWith(QStringLiteral("#CON"))) {
            prefix = QStringLiteral("CNS:");
            continue;
        }
        if (r.startsWith(QStringLiteral("#IND"))) {
            prefix = QStringLiteral("IDX:");
            continue;
        }
        if (r.startsWith(QStringLiteral("SYS_")))
            continue;
        const qsizetype found = dest.indexOf(r);
        if (found >= 0) {
            // A matched line is removed with its line break, so a second equal source line needs a
            // second counterpart. What remains in dest at the end is not reported.
            dest.remove(found, r.size() + lineBreak.size());
            continue;
        }
        // No exact match, so the line is paired by its first word: "NAME VARCHAR2(20)" against
        // "NAME VARCHAR2(10)" is found through "NAME " and gives both lines joined by the arrow.
        const qsizetype blank = r.indexOf(u' ');
        const QString word = blank < 0 ? QString() : r.left(blank + 1);
        const qsizetype at = dest.indexOf(word);
        if (at < 0) {
            added << prefix + word + u' ' + texts.neObstaja;
            continue;
        }
        const qsizetype end = dest.mid(at, 100).indexOf(lineBreak);
        added << prefix + r + QStringLiteral("  -->  ") + (end < 0 ? QString() : dest.mid(at, end));
    }
    return added.join(QStringLiteral("\r\n"));
}

TStruComparison TStructureCompare::compare(const QString &source, const QString &dest, const TStruTexts &texts)
{
    TStruComparison result;
    // Dest is tested first, so two empty texts end as EmptyDest.
    if (dest.size() < 3) {
        result.end = TStruComparison::EmptyDest;
        return result;
    }
    if (source.size() < 3) {
        result.end = TStruComparison::EmptySource;
        return result;
    }
    if (!source.contains(QStringLiteral("\r\n")))
        lineBreak_ = QStringLiteral("\r");
    // Returns false once the list is full, which ends the block loop below.
    const auto record = [&result](const QString &tip, const QString &ime, const QString &napaka) {
        if (result.differences.size() >= kMaxDifferences) {
            result.end = TStruComparison::TooMany;
            return false;
        }
        result.differences.append({tip, ime, napaka});
        return true;
    };
    qsizetype pos = source.indexOf(kBlock);
    while (pos >= 0) {
        const qsizetype headerEnd = source.indexOf(lineBreak_, pos);
        const QString header = source.mid(pos, headerEnd < 0 ? -1 : headerEnd - pos);
        if (header.startsWith(QStringLiteral("###END##")))
            break;
        const qsizetype bodyStart = headerEnd < 0 ? source.size() : headerEnd + lineBreak_.size();
        const qsizetype next = source.indexOf(kBlock, bodyStart);
        const QString body = source.mid(bodyStart, next < 0 ? -1 : next - bodyStart);
        const QString type = headerType(header);
        const QString name = headerName(header);
        const qsizetype match = dest.indexOf(header);
        bool kept = true;
        if (match < 0) {
            kept = record(type, name, texts.neObstaja);
        } else {
            const qsizetype lineEnd = dest.indexOf(lineBreak_, match + header.size());
            const qsizetype destStart = (lineEnd < 0 ? match + header.size() : lineEnd) + lineBreak_.size();
            // The ###END## line begins with the marker too, so it also bounds the last block's
            // body.
            const qsizetype destNext = dest.mid(destStart, 200000).indexOf(kBlock);
            const QString destBody = destNext < 0 ? QString() : dest.mid(destStart, destNext);
            const QString napaka =
                compareBlock(type, stripLeading(body), stripLeading(destBody), lineBreak_, texts);
            if (!napaka.isEmpty())
                kept = record(type, name, napaka);
        }
        if (!kept)
            break;
        pos = next;
    }
    return result;
}

QString TStructureCompare::firstLine(const QString &napaka)
{
    const qsizetype end = napaka.indexOf(QStringLiteral("\r\n"));
    return end < 0 ? napaka : napaka.left(end) + QStringLiteral(" .....");
}

QStringList TStructureCompare::differenceLines(const QStringList &header, const QList<TStruDifference> &differences)
{
    QStringList lines = header;
    for (const TStruDifference &d : differences) {
        lines << d.tip + u' ' + d.ime + QStringLiteral("  ");
        for (const QString &line : d.napaka.split(QStringLiteral("\r\n")))
            lines << QStringLiteral("      ") + line;
    }
    return lines;
}

void TStructureSource::prepare(const QString &owner, const QString &name, const QString &type)
{
    TOraclePackage pck;
    pck.setSession(session_);
    pck.setPackageName(QStringLiteral("TAVR_UTIL.PCKSTRUKTURE"));
    const QString t = type == u"ALL" ? QString() : type;
    pck.callProcedure(QStringLiteral("GETALLSTRUCTURE"), {owner, name, t});
}

QString TStructureSource::nextLine()
{
    TOraclePackage pck;
    pck.setSession(session_);
    pck.setPackageName(QStringLiteral("TAVR_UTIL.PCKSTRUKTURE"));
    return pck.callStringFunction(QStringLiteral("GETFROMTABLE"), {});
}

QStringList TStructureSource::create(const QString &owner, const QString &name, const QString &type)
{
    prepare(owner, name, type);
    QStringList lines;
    // The text "NULL" ends the loop and is not stored; an empty line is kept as a line.
    for (QString line = nextLine(); line != u"NULL"; line = nextLine())
        lines << line;
    return lines;
}
