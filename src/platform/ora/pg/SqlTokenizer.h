#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace ora::pg {

// One token of an Oracle SQL or PL/SQL text. Tokens keep their place in the text, so that
// whatever is built from them can be traced back to the caller's line and column.
struct SqlToken {
    enum Kind {
        Space,        // blanks, tabs, line breaks
        LineComment,  // -- up to the end of the line
        BlockComment, // /* ... */
        Word,         // identifier or keyword: letters, digits, _ $ #
        QuotedIdent,  // "Name"
        String,       // 'text', N'text', q'[text]'
        Number,       // 12, 1.5, .5, 1e10
        Bind,         // :name or :1, also with blanks after the colon (": name")
        Symbol        // operators and punctuation, longest match (:=, =>, ||, .., <=, >=, <>, !=)
    };
    Kind kind;
    int pos; // offset in the text
    int len;
    bool open; // a string, quoted name or comment that the text ends before closing

    QStringView text(const QString &sql) const { return QStringView(sql).mid(pos, len); }
};

// Splits a text into tokens; the tokens cover the text without gaps. An unterminated string,
// quoted name or comment runs to the end of the text (the server reports it).
std::vector<SqlToken> tokenize(const QString &sql);

// The text of a String token: without its N, q quote or doubled quotes.
QString stringValue(QStringView token);

// True when a text ending in before followed by a text beginning with after could be read,
// by Oracle or by PostgreSQL, as one token, or as the start of a comment or a quote, where
// the two texts were two tokens: the two then need a blank between them.
bool wouldJoin(QChar before, QChar after);

// The name of a Bind token, upper-cased, without its colon and blanks.
QString bindName(QStringView token);

// The word of a Word token, upper-cased; empty for other tokens.
QString upperWord(const QString &sql, const SqlToken &t);

// True for the significant tokens (not blanks nor comments).
inline bool isSignificant(const SqlToken &t)
{
    return t.kind != SqlToken::Space && t.kind != SqlToken::LineComment && t.kind != SqlToken::BlockComment;
}

} // namespace ora::pg
