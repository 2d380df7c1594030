#pragma once

#include <QString>

struct MainSettings;

// Schema-name substitution: rewrites the standard schema names TAVN and FAKTUR to the
// users of the current installation (U, F).
//
// Kind "SKRIPTA" (script text): "TAVN." -> U + ".", "'TAVN'" -> "'" + U + "'", "FAKTUR." ->
// F + ".", "'FAKTUR'" -> "'" + F + "'", and the grant "TO ZDR" -> "TO G" + U without its
// first character (only where ZDR ends the word). Any other kind (a command line, "UKAZ"):
// "TAVN " -> U + " ", "FAKTUR " -> F + " ".
QString zamenjave(const QString &niz, const QString &tip, const QString &currUserAsTavn,
                  const QString &currUserAsFaktur);
QString zamenjave(const MainSettings &settings, const QString &niz, const QString &tip);

// One guarded replacement: each occurrence of nizOld (ignoring case) becomes nizNew when
// the character before it is a line feed, carriage return, tab, "+", "*", ".", blank, "(",
// "=", ",", "<", ">", "/" or "'". An occurrence at the start of the text, or directly after
// the previous occurrence, stays.
QString zamenjaj(const QString &nizUkaz, const QString &nizOld, const QString &nizNew);
