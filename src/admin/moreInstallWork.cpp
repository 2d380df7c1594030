/*
 * Manages the database users, rights and list entries of the installations. TInstallDdl only
 * builds statement texts and returns nothing for a name or password it does not accept;
 * TMoreUsersWork runs them. User DDL and the upkeep of the lists go through the main session,
 * while work that must happen inside an installation's schema uses the second session, which
 * logOn() connects to one schema at a time and logOff() releases. The methods are const but still
 * change shared state: that session's connection and the current users in the settings. Oracle
 * commits DDL at once, so created or dropped users are not undone by a later rollback.
 */
#include "admin/moreInstallWork.h"

#include "common/IDialogs.h"
#include "platform/ora/OracleError.h"
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "shell/MainSettings.h"

namespace {

const QString kTablespaces = QStringLiteral(" default tablespace tavn_pr  temporary tablespace temp");

// The quotes let Oracle take the password with its case and special characters. masked() searches
// for exactly this form, so statements that carry a password must be built with this function.
QString quotedPassword(const QString &password)
{
    return u'"' + password + u'"';
}

void showError(const QString &text)
{
    ShowMessageDialog(text, mtError, mbOK);
}

} // namespace

// ---- TInstallDdl --------------------------------------------------------------------

bool TInstallDdl::validPassword(const QString &password)
{
    // A double quote would end the quoted password early and turn the rest into statement text;
    // Oracle has no escape for it there.
    return !password.isEmpty() && !password.contains(u'"');
}

// Gives all three statements or none. They are meant to run in list order, since the grants name
// the user that the first one creates.
QStringList TInstallDdl::createSchemaUser(const QString &user, const QString &password)
{
    if (!installations::isUserName(user) || !validPassword(password))
        return {};
    return {QStringLiteral("CREATE USER ") + user + QStringLiteral(" IDENTIFIED BY ") + quotedPassword(password) +
                kTablespaces,
            QStringLiteral("GRANT CONNECT,ZDR,DBA TO ") + user,
            QStringLiteral("GRANT EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY,SELECT ANY TABLE,UNLIMITED TABLESPACE,"
                           "UPDATE ANY TABLE,DELETE ANY TABLE, INSERT ANY TABLE, CREATE SEQUENCE, DROP ANY SEQUENCE TO ") +
                user};
}

QString TInstallDdl::alterPassword(const QString &user, const QString &password)
{
    if (!installations::isUserName(user) || !validPassword(password))
        return {};
    return QStringLiteral("ALTER USER ") + user + QStringLiteral(" IDENTIFIED BY ") + quotedPassword(password);
}

// The user's first password is its own name, in the case given here because it is quoted. The
// grant is a separate second statement, which callers run only when the first has succeeded.
QStringList TInstallDdl::createBusinessUser(const QString &user)
{
    if (!installations::isUserName(user))
        return {};
    return {QStringLiteral("create user ") + user + QStringLiteral(" identified by ") + quotedPassword(user) +
                kTablespaces,
            QStringLiteral("grant connect to ") + user};
}

// There is no CASCADE, so Oracle refuses to drop a user that still owns objects.
QString TInstallDdl::dropUser(const QString &user)
{
    if (!installations::isUserName(user))
        return {};
    return QStringLiteral("drop user ") + user;
}

// Replaces the password only together with its quotes. With the password ABC, the text ALTER USER
// ABC IDENTIFIED BY "ABC" keeps the user name and ends in "***".
QString TInstallDdl::masked(const QString &statement, const QString &password)
{
    if (password.isEmpty())
        return statement;
    QString out = statement;
    return out.replace(quotedPassword(password), QStringLiteral("\"***\""));
}

// The letters in :narediGrupe choose the steps: G creates the role and gives it to both schema
// users, X grants the schema's objects to the role, U gives the role to the installation's listed
// users. The role name replaces the first letter with G, so IZAS3 and FZAS3 share GZAS3.
// F_izvediSQL swallows errors, so an existing role or a failed grant does not stop the rest. The X
// grants name objects without an owner, so the block must run in a session logged on as
// :vUporabnik.
QString TInstallDdl::rightsBlock()
{
    return QStringLiteral(
        "declare\n"
        "  uporabnik varchar2(30) := :vUporabnik;\n"
        "  grupa     varchar2(30) := 'G' || substr(uporabnik, 2);\n"
        "  crGrupe   varchar2(10) := :narediGrupe;\n"
        "  ok        boolean;\n"
        "  cursor cObjekti is\n"
        "    select object_name, object_type from all_objects\n"
        "     where owner = uporabnik\n"
        "       and object_type in ('TABLE','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','VIEW')\n"
        "       and object_name <> 'PCKSEMAPHORSERVER';\n"
        "  function F_izvediSQL(stavek varchar2) return boolean is\n"
        "  begin\n"
        "    execute immediate stavek;\n"
        "    return true;\n"
        "  exception\n"
        "    when others then\n"
        "      return false;\n"
        "  end;\n"
        "begin\n"
        "  if instr(crGrupe, 'G') > 0 then\n"
        "    ok := F_izvediSQL('CREATE ROLE ' || grupa);\n"
        "    ok := F_izvediSQL('GRANT ' || grupa || ' TO ' || 'I' || substr(uporabnik, 2));\n"
        "    ok := F_izvediSQL('GRANT ' || grupa || ' TO ' || 'F' || substr(uporabnik, 2));\n"
        "    ok := F_izvediSQL('GRANT iGrupa TO ' || 'I' || substr(uporabnik, 2));\n"
        "    ok := F_izvediSQL('GRANT iGrupa TO ' || 'F' || substr(uporabnik, 2));\n"
        "    ok := F_izvediSQL('REVOKE ZDR FROM ' || 'I' || substr(uporabnik, 2));\n"
        "    ok := F_izvediSQL('REVOKE ZDR FROM ' || 'F' || substr(uporabnik, 2));\n"
        "  end if;\n"
        "  if instr(crGrupe, 'X') > 0 then\n"
        "    for o in cObjekti loop\n"
        "      if o.object_type in ('TABLE', 'VIEW') then\n"
        "        ok := F_izvediSQL('GRANT ALL ON ' || o.object_name || ' TO ' || grupa);\n"
        "      else\n"
        "        ok := F_izvediSQL('GRANT EXECUTE ON ' || o.object_name || ' TO ' || grupa);\n"
        "      end if;\n"
        "    end loop;\n"
        "  end if;\n"
        "  if instr(crGrupe, 'U') > 0 then\n"
        "    for u in (select username from tavr_util.tavr_inst_users\n"
        "               where userindex in (select userindex from tavr_util.tavr_instalations\n"
        "                                    where username = uporabnik)) loop\n"
        "      ok := F_izvediSQL('GRANT ' || grupa || ' TO ' || u.username);\n"
        "      ok := F_izvediSQL('GRANT iGrupa TO ' || u.username);\n"
        "    end loop;\n"
        "  end if;\n"
        "end;");
}

// ---- TMoreUsersWork -----------------------------------------------------------------

TMoreUsersWork::TMoreUsersWork(TOracleSession *main, TOracleSession *installation, MainSettings &settings)
    : main_(main), tmp_(installation), settings_(settings)
{
}

// On failure the user sees the statement with its password masked, and the result is false. No
// exception leaves for a database error, so callers can go on with their next statement.
bool TMoreUsersWork::runReported(const QString &sql, const QString &password) const
{
    try {
        TOracleQuery q(main_);
        q.setSql(sql);
        q.execute();
        return true;
    } catch (const EOracleError &) {
        showError(QStringLiteral("NAPAKA: ") + TInstallDdl::masked(sql, password));
        return false;
    }
}

// Meant for statements whose failure needs no message; the result lets the caller skip a statement
// that depends on this one.
bool TMoreUsersWork::runSilent(const QString &sql) const
{
    try {
        TOracleQuery q(main_);
        q.setSql(sql);
        q.execute();
        return true;
    } catch (const EOracleError &) {
        return false;
    }
}

bool TMoreUsersWork::logOn(const QString &instance, const QString &user, const QString &password) const
{
    // The session may still be connected to another schema. Its open work is rolled back and the
    // connection closed before the new logon data is set.
    logOff();
    tmp_->setLogonDatabase(instance);
    tmp_->setLogonUsername(user);
    tmp_->setLogonPassword(password);
    try {
        tmp_->logOn();
        return true;
    } catch (const EOracleError &) {
        // The failure is already shown here, so callers only need to test the result.
        showError(QStringLiteral("Neuspešna prijava na instanco:") + instance + QStringLiteral("  uporabnik:") + user);
        return false;
    }
}

bool TMoreUsersWork::logOn(const TInstallation &inst, Schema schema) const
{
    const bool tavn = schema == Tavn;
    if (!logOn(inst.instance, tavn ? inst.userTavn : inst.userFaktur, tavn ? inst.passTavn : inst.passFaktur))
        return false;
    // The parameters are set again after each logon as the TAVN user, because package state in
    // Oracle lasts only as long as its session. An error in the call is ignored and the logon
    // still counts as successful.
    if (tavn) {
        try {
            TOracleQuery q(tmp_);
            q.setSql(QStringLiteral("begin\n  pckLogParam.InitParam(:ipl);\nend;"));
            q.declareVariable(QStringLiteral("ipl"), otString);
            q.setVariable(QStringLiteral("ipl"), settings_.CurrentUserIpl);
            q.execute();
        } catch (const EOracleError &) {
        }
    }
    return true;
}

void TMoreUsersWork::logOff() const
{
    // Makes the call harmless when no logon took place, so methods can end with it whether or not
    // their logon succeeded.
    if (!tmp_->isConnected())
        return;
    try {
        // Oracle commits open work on a normal logoff, so it is rolled back first. Whatever should
        // stay must be committed before logOff(). An error here is ignored so that the session is
        // still released.
        tmp_->rollback();
    } catch (const EOracleError &) {
    }
    tmp_->logOff();
}

// Overwrites the application-wide current users and keeps no copy of the old ones; a caller that
// needs them back has to save them first.
void TMoreUsersWork::setCurrent(const TInstallation &inst) const
{
    settings_.currUserAsTavn = inst.userTavn;
    settings_.currPassAsTavn = inst.passTavn;
    settings_.currUserAsFaktur = inst.userFaktur;
    settings_.currPassAsFaktur = inst.passFaktur;
}

QString TMoreUsersWork::select(const TInstallation &inst, Schema schema) const
{
    setCurrent(inst);
    return schema == Tavn ? inst.userTavn : inst.userFaktur;
}

TInstallation TMoreUsersWork::newInstallation() const
{
    TOracleQuery q(main_);
    // The two maxima are independent: the instance is the greatest name in the list, not
    // necessarily that of the highest index. Gaps in the numbering are not filled, so indexes 1, 2
    // and 7 lead to 8. Nothing is inserted; the passwords stay empty for the caller to fill.
    q.setSql(QStringLiteral("select max(userIndex) userIndex , max(instance) instance\n"
                            "from tavr_util.tavr_instalations"));
    q.execute();
    TInstallation inst;
    inst.userIndex = int(q.fieldAsInteger(QStringLiteral("USERINDEX"))) + 1;
    inst.instance = q.field(QStringLiteral("INSTANCE"));
    inst.userTavn = installations::tavnUser(inst.userIndex);
    inst.userName = inst.userTavn;
    inst.userFaktur = installations::fakturUser(inst.userIndex);
    return inst;
}

void TMoreUsersWork::createdInstallation(const TInstallation &inst) const
{
    const QList<QPair<QString, QString>> users{{inst.userTavn, inst.passTavn}, {inst.userFaktur, inst.passFaktur}};
    for (const auto &[user, password] : users) {
        if (user.isEmpty() || password.isEmpty())
            continue;
        // Each statement runs even if the one before it failed, so a user that already exists is
        // reported for the CREATE but still gets its grants.
        for (const QString &sql : TInstallDdl::createSchemaUser(user, password))
            runReported(sql, password);
    }
    // Has to come last, because it logs on as the users created above. Its G step also revokes ZDR
    // from both of them, the role they were granted a moment ago.
    rightsGroups(inst);
}

void TMoreUsersWork::editedInstallation(const TInstallation &inst, const QString &oldPassTavn,
                                        const QString &oldPassFaktur) const
{
    const QList<std::tuple<QString, QString, QString>> users{{inst.userTavn, inst.passTavn, oldPassTavn},
                                                             {inst.userFaktur, inst.passFaktur, oldPassFaktur}};
    for (const auto &[user, password, old] : users) {
        // Only a password that differs from the old one leads to a statement, so saving other
        // changes leaves the database users alone.
        if (user.isEmpty() || password == old)
            continue;
        const QString sql = TInstallDdl::alterPassword(user, password);
        if (!sql.isEmpty())
            runReported(sql, password);
    }
}

bool TMoreUsersWork::deleteInstallation(int userIndex) const
{
    TOracleQuery users(main_);
    users.setSql(QStringLiteral("select * from tavr_util.tavr_inst_users where userIndex=:userIndex"));
    users.declareVariable(QStringLiteral("userIndex"), otInteger);
    users.setVariable(QStringLiteral("userIndex"), userIndex);
    users.execute();
    // The names are collected before the first DROP, so the query is finished when the DDL starts.
    QStringList names;
    for (; !users.eof(); users.next())
        names << users.field(QStringLiteral("USERNAME"));
    for (const QString &name : names) {
        const QString sql = TInstallDdl::dropUser(name);
        // A failed drop is reported and the loop goes on; the list rows below are deleted in any
        // case.
        if (!sql.isEmpty())
            runReported(sql);
    }
    // Script rows are keyed by the TAVN user name, which is derived from the index; the other two
    // tables are keyed by the index itself.
    const QList<std::pair<QString, QVariant>> deletes{
        {QStringLiteral("delete tavr_util.tavr_exs\nwhere script_owner=:upor"), installations::tavnUser(userIndex)},
        {QStringLiteral("delete tavr_util.tavr_inst_users \nwhere userIndex= :upor"), userIndex},
        {QStringLiteral("delete tavr_util.tavr_instalations where userIndex= :upor"), userIndex}};
    try {
        for (const auto &[sql, value] : deletes) {
            TOracleQuery q(main_);
            q.setSql(sql);
            // The type held in the variant picks the bind type, so one loop serves the name and
            // the numbers.
            q.declareVariable(QStringLiteral("upor"), value.typeId() == QMetaType::Int ? otInteger : otString);
            q.setVariable(QStringLiteral("upor"), value);
            q.execute();
        }
        main_->commit();
        return true;
    } catch (const EOracleError &e) {
        // Brings back the rows of all three tables together. The users dropped above stay dropped.
        main_->rollback();
        showError(e.message());
        return false;
    }
}

bool TMoreUsersWork::userRowPosting(int userIndex, const QString &userName, const QString &rowid) const
{
    // Oracle stores unquoted names in upper case; without this neither lookup below would find a
    // name typed in lower case.
    const QString name = userName.toUpper();
    TOracleQuery check(main_);
    check.setSql(QStringLiteral("select rowid from tavr_util.tavr_inst_users \nwhere userName=:upor"));
    check.declareVariable(QStringLiteral("upor"), otString);
    check.setVariable(QStringLiteral("upor"), name);
    check.execute();
    bool taken = false;
    // The row being edited may keep its own name: only a hit with another rowid counts as taken.
    // For a new row, passed with an empty rowid, any hit does.
    for (; !check.eof() && !taken; check.next())
        taken = check.field(0) != rowid;
    if (taken) {
        showError(QStringLiteral("Izbrani uporabnik že obstaja ! Index: ") + QString::number(userIndex) +
                  QStringLiteral("  ") + name);
        return false;
    }
    TOracleQuery exists(main_);
    exists.setSql(QStringLiteral("select * from all_users where userName=:upor"));
    exists.declareVariable(QStringLiteral("upor"), otString);
    exists.setVariable(QStringLiteral("upor"), name);
    exists.execute();
    // A database user that exists already is taken over unchanged. If the creation fails, nothing
    // is shown and the row may still be posted.
    if (exists.eof()) {
        const QStringList ddl = TInstallDdl::createBusinessUser(name);
        if (!ddl.isEmpty() && runSilent(ddl.at(0)))
            runSilent(ddl.at(1));
    }
    return true;
}

// Unlike the other drops, an Oracle error is not caught here but reaches the caller, which can
// then keep the row.
void TMoreUsersWork::userRowDeleting(const QString &userName) const
{
    const QString sql = TInstallDdl::dropUser(userName.toUpper());
    if (sql.isEmpty())
        return;
    TOracleQuery q(main_);
    q.setSql(sql);
    q.execute();
}

int TMoreUsersWork::copyIsecUsers(const TInstallation &inst) const
{
    if (!logOn(inst, Tavn))
        return 0;
    TOracleQuery isec(tmp_);
    // The minus removes names that are already listed for this installation, so only users still
    // to be copied remain.
    isec.setSql(QStringLiteral("select upper(username) uporabnik\n"
                               "from isec_users\n"
                               "where username not in ('TAVN') \n"
                               "minus\n"
                               "select upper(username) uporabnik \n"
                               " from tavr_util.tavr_inst_users \n"
                               " where userindex in\n"
                               "  ( select userIndex from tavr_util.tavr_instalations where userName=:upor)"));
    isec.declareVariable(QStringLiteral("upor"), otString);
    isec.setVariable(QStringLiteral("upor"), inst.userName);
    QStringList failed;
    int copied = 0;
    try {
        isec.execute();
        QStringList users;
        // All names are read before the loop starts, since the loop updates isec_users, the table
        // this query reads.
        for (; !isec.eof(); isec.next())
            users << isec.field(0);
        for (const QString &user : users) {
            const QString name = installations::copiedUser(inst.userIndex, user);
            // One savepoint per user makes the insert and the rename a unit. If the rename fails,
            // the insert of that user is taken back, while the users copied before it stay in the
            // transaction and the loop continues.
            tmp_->savepoint(QStringLiteral("prepis_uporabnika"));
            try {
                TOracleQuery insert(tmp_);
                insert.setSql(QStringLiteral("insert into tavr_util.tavr_inst_users (userIndex,userName)values(:IDX,:UPOR)"));
                insert.declareVariable(QStringLiteral("IDX"), otInteger);
                insert.declareVariable(QStringLiteral("UPOR"), otString);
                insert.setVariable(QStringLiteral("IDX"), inst.userIndex);
                insert.setVariable(QStringLiteral("UPOR"), name);
                insert.execute();
                TOracleQuery rename(tmp_);
                rename.setSql(QStringLiteral("update isec_users\nset userName=:uporNew\nwhere username=:uporOld"));
                rename.declareVariable(QStringLiteral("uporNew"), otString);
                rename.declareVariable(QStringLiteral("uporOld"), otString);
                rename.setVariable(QStringLiteral("uporNew"), name);
                rename.setVariable(QStringLiteral("uporOld"), user);
                rename.execute();
            } catch (const EOracleError &e) {
                tmp_->rollbackToSavepoint(QStringLiteral("prepis_uporabnika"));
                failed << user + QStringLiteral(": ") + e.message();
                continue;
            }
            const QStringList ddl = TInstallDdl::createBusinessUser(name);
            // Runs on the main session, so the implicit commit of the DDL does not touch the open
            // transaction of the installation session. A failed creation is ignored, as the user
            // may exist already, and the user still counts as copied.
            if (!ddl.isEmpty() && runSilent(ddl.at(0)))
                runSilent(ddl.at(1));
            ++copied;
        }
        // Commits all copied users at once. It must stand before logOff(), which would roll them
        // back.
        tmp_->commit();
    } catch (const EOracleError &e) {
        failed << e.message();
    }
    logOff();
    if (!failed.isEmpty())
        showError(QStringLiteral("NAPAKA: ") + failed.join(u'\n'));
    return copied;
}

void TMoreUsersWork::runRights(const QString &user, const QString &steps) const
{
    // Uses the installation session, which must already be logged on as the given user, because
    // the block grants objects by their bare names.
    TOracleQuery q(tmp_);
    q.setSql(TInstallDdl::rightsBlock());
    q.declareVariable(QStringLiteral("vUporabnik"), otString);
    q.declareVariable(QStringLiteral("narediGrupe"), otString);
    q.setVariable(QStringLiteral("vUporabnik"), user);
    q.setVariable(QStringLiteral("narediGrupe"), steps);
    try {
        q.execute();
    } catch (const EOracleError &e) {
        // Single failed grants are swallowed inside the block; only errors outside F_izvediSQL,
        // such as a failing query on the user list, arrive here.
        showError(e.message());
    }
}

bool TMoreUsersWork::rightsGroups(const TInstallation &inst) const
{
    setCurrent(inst);
    bool ok = logOn(inst, Tavn);
    // The TAVN pass comes first because its G step creates the role that the X steps of both
    // passes grant to.
    if (ok)
        runRights(inst.userTavn, QStringLiteral("GX"));
    // Logging on again closes the TAVN connection. If the first logon failed, this one is not
    // tried. The returned value reflects the logons, not the outcome of the grants.
    ok = ok && logOn(inst, Faktur);
    if (ok)
        runRights(inst.userFaktur, QStringLiteral("X"));
    logOff();
    return ok;
}

bool TMoreUsersWork::rightsUsers(const TInstallation &inst) const
{
    setCurrent(inst);
    const bool ok = logOn(inst, Tavn);
    // Only hands out the existing role, so rightsGroups() must have created it before.
    if (ok)
        runRights(inst.userTavn, QStringLiteral("U"));
    logOff();
    return ok;
}

void TMoreUsersWork::setRights(const TInstallation &inst) const
{
    // The order matters: the first call creates the role, the second grants it to the listed
    // users. Each call logs on and off by itself.
    rightsGroups(inst);
    rightsUsers(inst);
    ShowMessageDialog(QStringLiteral("PRAVICE nastavljene"), mtInformation, mbOK);
}
