#include "shell/allGrantWork.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QRegularExpression>

namespace {

// The two blocks differ only in how a statement runs and in the objects they leave out.
QString block(bool throughOwner)
{
    QString text = QStringLiteral(
        "declare\n"
        "  type tObjekt is record (tip varchar2(30), ime varchar2(128));\n"
        "  type tObjekti is table of tObjekt index by binary_integer;\n"
        "  aObjekti tObjekti;\n"
        "  n binary_integer := 0;\n"
        "  lFilter varchar2(200) := :vFilter;\n"
        "  lAkcija varchar2(10) := upper(:vAkcija);\n"
        "  lVeznik varchar2(10);\n"
        "  lStavek varchar2(2000);\n"
        "  lRezultat varchar2(32767);\n"
        "  lNapak binary_integer := 0;\n");
    if (!throughOwner)
        text += QStringLiteral("  c integer;\n");
    text += QStringLiteral(
        "begin\n"
        "  if lAkcija is null or lAkcija not in ('GRANT', 'REVOKE') then\n"
        "    :vIzhod := 'ACTION IS GRANT OR REVOKE!';\n"
        "    return;\n"
        "  end if;\n"
        "  if lAkcija = 'REVOKE' then lVeznik := ' FROM '; else lVeznik := ' TO '; end if;\n"
        "  for r in (select object_type, object_name from all_objects\n"
        "             where owner = :vLastnik and object_name like upper(lFilter)\n"
        "               and instr(:vTip, object_type) > 0 and object_name <> 'PCKSEMAPHORSERVER'");
    if (throughOwner)
        text += QStringLiteral(" and object_name <> 'DODELIPRAVICE'");
    text += QStringLiteral(
        ") loop\n"
        "    n := n + 1;\n"
        "    aObjekti(n).tip := r.object_type;\n"
        "    aObjekti(n).ime := r.object_name;\n"
        "  end loop;\n"
        "  for i in 1 .. n loop\n"
        "    if aObjekti(i).tip = 'TABLE' then\n"
        "      lStavek := lAkcija || ' ' || :vPravice;\n"
        "    else\n"
        "      lStavek := lAkcija || ' EXECUTE';\n"
        "    end if;\n"
        "    lStavek := lStavek || ' ON \"' || :vLastnik || '\".\"' || replace(aObjekti(i).ime, '\"', '\"\"') || '\"'\n"
        "               || lVeznik || :vUporabnik;\n"
        "    begin\n");
    if (throughOwner)
        text += QStringLiteral("      XXXXX.dodeliPravice(lStavek);\n");
    else
        text += QStringLiteral(
            "      c := dbms_sql.open_cursor;\n"
            "      dbms_sql.parse(c, lStavek, dbms_sql.v7);\n"
            "      dbms_sql.close_cursor(c);\n");
    text += QStringLiteral("    exception when others then\n");
    if (!throughOwner)
        text += QStringLiteral("      if dbms_sql.is_open(c) then dbms_sql.close_cursor(c); end if;\n");
    text += QStringLiteral(
        "      lNapak := lNapak + 1;\n"
        "      lRezultat := lRezultat || aObjekti(i).ime || chr(10);\n"
        "    end;\n"
        "  end loop;\n"
        "  if lNapak = 0 then :vIzhod := 'OK'; else :vIzhod := lRezultat; end if;\n"
        "end;");
    return text;
}

const QStringList kBinds = {QStringLiteral("vFilter"),  QStringLiteral("vAkcija"),  QStringLiteral("vUporabnik"),
                            QStringLiteral("vTip"),     QStringLiteral("vPravice"), QStringLiteral("vLastnik"),
                            QStringLiteral("vIzhod")};

} // namespace

TGrantAll::TGrantAll(TOracleSession *session) : session_(session)
{
    quPravice = new TOracleQuery(session);
    quPravice->setSql(blockText());
    quPraviceRazlicenUser = new TOracleQuery(session);
    quPraviceRazlicenUser->setSql(blockTextOtherOwner());
    for (TOracleQuery *q : {quPravice, quPraviceRazlicenUser})
        for (const QString &b : kBinds)
            q->declareVariable(b, otString);
}

TGrantAll::~TGrantAll()
{
    delete quPravice;
    delete quPraviceRazlicenUser;
}

bool TGrantAll::isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(name).hasMatch();
}

bool TGrantAll::isRightsList(const QString &rights)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[A-Za-z]+( [A-Za-z]+)*\\s*(,\\s*[A-Za-z]+( [A-Za-z]+)*\\s*)*$"));
    return re.match(rights).hasMatch();
}

QString TGrantAll::blockText()
{
    return block(false);
}

QString TGrantAll::blockTextOtherOwner()
{
    return block(true);
}

bool TGrantAll::throughOwner(const QString &owner) const
{
    return owner.toUpper() != session_->logonUsername().toUpper();
}

TGrantResult TGrantAll::run(const TGrantChoice &choice)
{
    const QString owner = choice.owner.toUpper();
    const bool other = throughOwner(owner);
    TOracleQuery *q = other ? quPraviceRazlicenUser : quPravice;
    if (other)
        q->setSql(blockTextOtherOwner().replace(QStringLiteral("XXXXX"), owner));
    q->setVariable(QStringLiteral("vFilter"), choice.filter);
    q->setVariable(QStringLiteral("vAkcija"), choice.grant ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"));
    q->setVariable(QStringLiteral("vUporabnik"), choice.grantee);
    q->setVariable(QStringLiteral("vTip"), choice.types);
    q->setVariable(QStringLiteral("vPravice"), choice.rights);
    q->setVariable(QStringLiteral("vLastnik"), owner);
    q->setVariable(QStringLiteral("vIzhod"), QString());
    TGrantResult result;
    bool listed = false;
    try {
        q->execute();
        result.text = q->getVariable(QStringLiteral("vIzhod")).toString();
        listed = result.text != u"ACTION IS GRANT OR REVOKE!";
    } catch (const std::exception &) {
        result.text = other ? QStringLiteral("PROCEDURE ") + owner + QStringLiteral(".DODELIPRAVICE NE OBSTAJA !")
                            : QStringLiteral("NAPAKA PRI KLICANJU PROCEDURE ZA DODELJEVANJU PRAVIC!");
    }
    if (other)
        q->setSql(blockTextOtherOwner());
    result.ok = result.text == u"OK";
    if (!result.ok && listed)
        result.failed = result.text.split(u'\n', Qt::SkipEmptyParts);
    return result;
}
