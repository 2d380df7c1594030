#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TOracleSession;

// One difference between a reference structure and the current one: the block's type and
// name, and the difference text (lines separated by CR LF).
struct TStruDifference {
    QString tip;
    QString ime;
    QString napaka;
};

// The texts a comparison writes into its differences.
struct TStruTexts {
    QString neObstaja = QStringLiteral("DOES NOT EXISTS");
    QString niEnako = QStringLiteral("NOT EQUAL");
};

// How a comparison ended.
struct TStruComparison {
    enum End { Compared, EmptySource, EmptyDest, TooMany };
    End end = Compared;
    QList<TStruDifference> differences;
};

// The comparison of two schema structure texts, block by block ("###TYPE#NAME#" headers, a
// "###END##" line ending the text). Only the reference side is walked. At most 500
// differences are kept; the 501st ends the comparison.
class TStructureCompare {
public:
    static constexpr int kMaxDifferences = 500;

    // Compares the reference text with the current one. A reference text without any CR LF
    // switches the line break to CR for this and every later comparison of the object.
    TStruComparison compare(const QString &source, const QString &dest, const TStruTexts &texts = {});
    QString lineBreak() const { return lineBreak_; }

    // The TYPE and NAME of a header line.
    static QString headerType(const QString &header);
    static QString headerName(const QString &header);
    // The difference text of one block: empty when the bodies agree.
    static QString compareBlock(const QString &type, const QString &source, QString dest, const QString &lineBreak,
                                const TStruTexts &texts);
    // The grid's text of a difference: its first line, with " ....." when more follow.
    static QString firstLine(const QString &napaka);
    // The lines of a difference file: the header lines, then per difference TYPE + " " +
    // NAME + two blanks and each line of its text after six blanks.
    static QStringList differenceLines(const QStringList &header, const QList<TStruDifference> &differences);

private:
    QString lineBreak_ = QStringLiteral("\r\n");
};

// The structure text of a schema's objects, made on the server by TAVR_UTIL.PCKSTRUKTURE and
// fetched line by line.
class TStructureSource {
public:
    explicit TStructureSource(TOracleSession *session) : session_(session) {}
    // Prepares the structure of the owner's objects whose names match name, of the type
    // ("ALL" or empty: every type).
    void prepare(const QString &owner, const QString &name, const QString &type);
    // The next line, or "NULL" when none is left.
    QString nextLine();
    // Both: every line of the structure.
    QStringList create(const QString &owner, const QString &name, const QString &type);

private:
    TOracleSession *session_;
};
