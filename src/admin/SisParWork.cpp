/*
 * Checks a typed value against its parameter definition and copies the definitions of partner
 * SETUP to another partner. The check is static and needs no database, while the copying runs as
 * one PL/SQL block on the session and is then committed.
 */
#include "admin/SisParWork.h"

#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"

#include <QDate>

bool TSisParWork::checkValue(const QString &value, const QString &type, const QString &allowed, QString *message)
{
    if (value.isEmpty())
        return true;
    // Stays true for types other than "N" and "D", so these accept any text. "12.5" fails as "N",
    // and "31.2.2024" fails as "D" because no such day exists.
    bool typed = true;
    if (type == u"N")
        value.toLongLong(&typed);
    else if (type == u"D")
        typed = QDate::fromString(value, QStringLiteral("d.M.yyyy")).isValid();
    if (!typed) {
        *message = QStringLiteral("Vrednost:  '") + value + QStringLiteral("'   ni tipa ") + type + u'!';
        return false;
    }
    // The commas around both sides make whole entries match: with "10,20" allowed, "1" is refused,
    // as ",1," does not occur in ",10,20,". An empty list becomes ",," and skips the test.
    const QString list = u',' + allowed + u',';
    if (list != u",," && !list.contains(u',' + value + u',')) {
        *message = QStringLiteral("Vrednost:  '") + value + QStringLiteral("'  ni v definiranih vrednostih!");
        return false;
    }
    return true;
}

void TSisParWork::syncPartner(const QString &partner)
{
    TOracleQuery q(session_);
    // A missing name is inserted, an existing one updated only where something differs, so a
    // second run changes nothing. The nvl() calls let nulls be compared; without them a null
    // against "N" would be neither equal nor different, and the row would be left outdated.
    // Partner rows with names unknown to SETUP are not touched.
    q.setSql(QStringLiteral(
        "declare n integer; begin for d in (select param_ime, param_tip, param_nabor, param_vnos_vrednosti from "
        "tavr_util.sistemski_parametri where param_partner = 'SETUP') loop select count(*) into n from "
        "tavr_util.sistemski_parametri where param_partner = :partner and param_ime = d.param_ime; if n = 0 then "
        "insert into tavr_util.sistemski_parametri (param_partner, param_ime, param_tip, param_nabor, "
        "param_vnos_vrednosti) values (:partner, d.param_ime, d.param_tip, d.param_nabor, d.param_vnos_vrednosti); "
        "else update tavr_util.sistemski_parametri set param_tip = d.param_tip, param_nabor = d.param_nabor, "
        "param_vnos_vrednosti = d.param_vnos_vrednosti where param_partner = :partner and param_ime = d.param_ime "
        "and (nvl(param_tip, '#') <> nvl(d.param_tip, '#') or nvl(param_nabor, '#') <> nvl(d.param_nabor, '#') or "
        "nvl(param_vnos_vrednosti, '#') <> nvl(d.param_vnos_vrednosti, '#')); end if; end loop; end;"));
    q.declareVariable(QStringLiteral("partner"), otString);
    q.setVariable(QStringLiteral("partner"), partner);
    q.execute();
    session_->commit();
}
