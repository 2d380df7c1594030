// Oracle's answers through the access layer: every error a program meets carries Oracle's
// code and text, whatever the stand-in server said; Oracle's SYS user and predefined roles.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The Oracle error a statement ends with; code 0 and no text when it succeeds.
struct Answer {
    int code = 0;
    QString text;
};

Answer answerOf(TOracleSession &session, const QString &sql)
{
    TOracleQuery q(&session);
    q.setSql(sql);
    try {
        q.execute();
    } catch (const EOracleError &e) {
        return {e.errorCode(), e.message()};
    }
    return {};
}

struct AnswerCase {
    const char *sql;
    int code;
    const char *text; // the whole message
};

class OracleAnswers : public ::testing::TestWithParam<AnswerCase> {
protected:
    void SetUp() override
    {
        // A routine of the stand-in that raises the PL/SQL compiler's error, as its own
        // routines do for a name they cannot find.
        oratest::adminOnce(R"SQL(
            create procedure tavn.answers_pls() language plpgsql as $$
            begin
                raise exception 'PLS-00201: identifier ''TAVN.NOWHERE'' must be declared' using errcode = '42883';
            end $$;
            alter procedure tavn.answers_pls() owner to "TAVN";
        )SQL");
        oratest::logOn(session);
    }
    TOracleSession session;
};

TEST_P(OracleAnswers, CodeAndTextAreOracles)
{
    const AnswerCase &c = GetParam();
    const Answer a = answerOf(session, QString::fromUtf8(c.sql));
    EXPECT_EQ(a.code, c.code) << c.sql;
    EXPECT_EQ(a.text.toStdString(), c.text) << c.sql;
}

const AnswerCase kAnswers[] = {
    {"select * from no_such_table", 942, "ORA-00942: table or view does not exist"},
    {"select nosuch from dual", 904, "ORA-00904: \"NOSUCH\": invalid identifier"},
    {"select d.nosuch from dual d", 904, "ORA-00904: \"D\".\"NOSUCH\": invalid identifier"},
    // a package that does not exist: its member is an unknown identifier, not a missing table
    {"select nopkg.proc from dual", 904, "ORA-00904: \"NOPKG\".\"PROC\": invalid identifier"},
    {"select nopkg.func(1) from dual", 904, "ORA-00904: \"NOPKG\".\"FUNC\": invalid identifier"},
    {"select tavn.nopkg.func(1) from dual", 904, "ORA-00904: \"TAVN\".\"NOPKG\".\"FUNC\": invalid identifier"},
    {"select a.b.c.d from dual", 904, "ORA-00904: \"A\".\"B\".\"C\".\"D\": invalid identifier"},
    {"begin nopkg.proc; end;", 6550, "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'NOPKG.PROC' must be declared"},
    {"begin\n  null;\n  tavn.nopkg.proc(1);\nend;", 6550,
     "ORA-06550: line 3, column 3:\nPLS-00201: identifier 'TAVN.NOPKG.PROC' must be declared"},
    {"declare v number; begin select 1 into v from no_such_table; end;", 6550,
     "ORA-06550: line 1, column 1:\nPL/SQL: ORA-00942: table or view does not exist"},
    {"begin\n  answers_pls;\nend;", 6550,
     "ORA-06550: line 2, column 3:\nPLS-00201: identifier 'TAVN.NOWHERE' must be declared"},
    // an SQL statement has no ";": only PL/SQL ends with one
    {"select 1 from dual;", 911, "ORA-00911: invalid character"},
    {"delete from no_such_table;", 911, "ORA-00911: invalid character"},
    {"select 1 from dual; select 2 from dual", 911, "ORA-00911: invalid character"},
    {"drop index no_such_index", 1418, "ORA-01418: specified index does not exist"},
    {"drop trigger no_such_trigger", 4080, "ORA-04080: trigger 'NO_SUCH_TRIGGER' does not exist"},
    {"grant no_such_role to tavn", 1919, "ORA-01919: role 'NO_SUCH_ROLE' does not exist"},
    {"create table answers_twice (id number, id number)", 957, "ORA-00957: duplicate column name"},
    {"select * from dual where", 921, "ORA-00921: unexpected end of SQL command"},
    {"create table answers_keys (a number primary key, b number primary key)", 2260,
     "ORA-02260: table can have only one primary key"},
    {"create table answers_child (a varchar2(10) references pr107par (val1_107))", 2270,
     "ORA-02270: no matching unique or primary key for this column-list"},
    {"select distinct dummy from dual order by length(dummy)", 1791, "ORA-01791: not a SELECTed expression"},
    {"select 1/0 from dual", 1476, "ORA-01476: divisor is equal to zero"},
    {"select ln(0) from dual", 1428, "ORA-01428: argument is out of range"},
    {"update dual set dummy = 'y'", 1732, "ORA-01732: data manipulation operation not legal on this view"},
    {"select * from dual x, dual x", 918, "ORA-00918: column ambiguously defined"},
    {"select 1 from dual where regexp_like('a', '(')", 12725, "ORA-12725: unmatched parentheses in regular expression"},
    {"select 1 from dual where 1 in (select 1, 2 from dual)", 913, "ORA-00913: too many values"},
    {"insert into dual (dummy) values ('a', 'b')", 913, "ORA-00913: too many values"},
    {"select dummy from dual union select 1, 2 from dual", 1789,
     "ORA-01789: query block has incorrect number of result columns"},
    {"select distinct dummy from dual for update", 1786, "ORA-01786: FOR UPDATE of this query expression is not allowed"},
    {"select * from dual for update of nosuch", 904, "ORA-00904: \"NOSUCH\": invalid identifier"},
    {"select to_number('x') from dual", 1722, "ORA-01722: invalid number"},
    // a value that does not fit a PL/SQL variable is PL/SQL's error
    {"declare v char(2); begin v := 'abc'; end;", 6502,
     "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\nORA-06512: at line 1"},
    {"declare v number(2); begin v := 123; end;", 6502,
     "ORA-06502: PL/SQL: numeric or value error: number precision too large\nORA-06512: at line 1"},
    {"declare v number; begin v := 'x'; end;", 6502,
     "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\nORA-06512: at line 1"},
    {"declare\n  cursor c is select 1 from dual;\nbegin\n  open c;\n  open c;\nend;", 6511,
     "ORA-06511: PL/SQL: cursor already open\nORA-06512: at line 5"},
    // UTL_FILE's exceptions
    {"declare\n  f utl_file.file_type;\nbegin\n  f := utl_file.fopen('/nonexistent', 'x.txt', 'r');\nend;", 29280,
     "ORA-29280: invalid directory path\nORA-06512: at line 4"},
    {"declare\n  f utl_file.file_type;\nbegin\n  utl_file.put_line(f, 'x');\nend;", 29282,
     "ORA-29282: invalid file ID\nORA-06512: at line 4"},
    // DBMS_OUTPUT refuses a line beyond the buffer ENABLE gave it
    {"begin\n  dbms_output.enable(2000);\n  for i in 1 .. 30 loop\n    dbms_output.put_line(rpad('x', 100, 'x'));\n"
     "  end loop;\nend;",
     20000, "ORA-20000: ORU-10027: buffer overflow, limit of 2000 bytes\nORA-06512: at line 4"},
    // without a limit, or within it, the lines are kept
    {"begin\n  dbms_output.enable(null);\n  for i in 1 .. 300 loop\n    dbms_output.put_line(rpad('x', 100, 'x'));\n"
     "  end loop;\nend;",
     0, ""},
    {"begin\n  dbms_output.enable(2000);\n  for i in 1 .. 15 loop\n    dbms_output.put_line(rpad('x', 100, 'x'));\n"
     "  end loop;\nend;",
     0, ""},
    // PL/SQL keeps its ";"
    {"begin null; end;", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, OracleAnswers, ::testing::ValuesIn(kAnswers));

// A server error the driver has no Oracle answer for reads ORA-00600 and is reported to the
// file the test harness watches. The report is taken back here, where it is expected; anywhere
// else it fails the test that met it.
TEST(OracleUnmapped, AServerErrorWithoutOraclesAnswerIsReported)
{
    oratest::adminOnce(R"SQL(
        create function tavn.answers_unmapped() returns integer language plpgsql as $$
        begin
            raise exception 'data corrupted' using errcode = 'XX001';
        end $$;
        alter function tavn.answers_unmapped() owner to "TAVN";
    )SQL");
    const QString log = qEnvironmentVariable("TAVR_UNMAPPED_SERVER_MESSAGES");
    ASSERT_FALSE(log.isEmpty()) << "the test harness names no file for unmapped server messages";
    QFile file(log);
    const qint64 before = file.size();

    TOracleSession session;
    oratest::logOn(session);
    EXPECT_EQ(answerOf(session, QStringLiteral("select answers_unmapped() from dual")).text.toStdString(),
              "ORA-00600: internal error code, arguments: [XX001]");

    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(before);
    EXPECT_EQ(file.readAll().toStdString(), "XX001: data corrupted\n");
    file.resize(before);
}

TEST(OracleBinds, AStringBindTheStatementDoesNotTypeIsText)
{
    TOracleSession session;
    oratest::logOn(session);
    TOracleQuery q(&session);
    q.setSql(QStringLiteral("select :v, count(*) from dual where :e is null"));
    q.declareVariable(QStringLiteral("v"), otString);
    q.declareVariable(QStringLiteral("e"), otString);
    q.setVariable(QStringLiteral("v"), QStringLiteral("kept"));
    q.setVariable(QStringLiteral("e"), QString());
    q.execute();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field(0), QStringLiteral("kept"));
    EXPECT_EQ(q.field(1), QStringLiteral("1"));
}

// SYS logs on only AS SYSDBA and owns the dictionary.
TEST(OracleSys, LogsOnAsSysdbaAndOwnsTheDictionary)
{
    TOracleSession plain;
    plain.setConnectAs(TConnectAs::Normal);
    try {
        oratest::logOn(plain, QStringLiteral("SYS"));
        FAIL() << "SYS logged on without SYSDBA";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-28009: connection as SYS should be as SYSDBA or SYSOPER"));
    }

    TOracleSession sys;
    oratest::logOnAsSys(sys);
    EXPECT_EQ(oratest::firstValue(sys, QStringLiteral("select user from dual")), QStringLiteral("SYS"));
    EXPECT_EQ(oratest::firstValue(sys, QStringLiteral("select object_type from all_objects "
                                                      "where owner = 'SYS' and object_name = 'ALL_OBJECTS'")),
              QStringLiteral("VIEW"));
    EXPECT_EQ(oratest::firstValue(sys, QStringLiteral("select username from all_users where username = 'SYS'")),
              QStringLiteral("SYS"));

    // another user sees the dictionary as SYS's, and may not log on AS SYSDBA
    TOracleSession tavn;
    oratest::logOn(tavn);
    EXPECT_EQ(oratest::firstValue(tavn, QStringLiteral("select owner from all_views where view_name = 'DBA_USERS'")),
              QStringLiteral("SYS"));
    TOracleSession tavnSysdba;
    tavnSysdba.setConnectAs(TConnectAs::SysDBA);
    try {
        oratest::logOn(tavnSysdba);
        FAIL() << "TAVN logged on AS SYSDBA";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.errorCode(), 1031);
    }
}

TEST(OracleLogon, ALockedAccountIsRefused)
{
    oratest::admin(QStringLiteral("call oracompat.create_oracle_user('ANSWERS_LOCKED', 'ANSWERS_LOCKED'); "
                                  "alter role \"ANSWERS_LOCKED\" nologin"));
    TOracleSession session;
    try {
        oratest::logOn(session, QStringLiteral("ANSWERS_LOCKED"));
        ADD_FAILURE() << "a locked account logged on";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.message().toStdString(), "ORA-28000: the account is locked");
    }
    oratest::admin(QStringLiteral("drop schema answers_locked; drop role \"ANSWERS_LOCKED\""));
}

// The predefined roles are granted as Oracle grants them and show in the role views.
TEST(OracleRoles, ConnectResourceAndDbaAreGranted)
{
    TOracleSession sys;
    oratest::logOnAsSys(sys);
    const QString user = QStringLiteral("ANSWERS_GRANTEE");
    answerOf(sys, QStringLiteral("drop user answers_grantee cascade"));
    ASSERT_EQ(answerOf(sys, QStringLiteral("create user answers_grantee identified by answers_grantee")).text, QString());
    EXPECT_EQ(answerOf(sys, QStringLiteral("grant connect, resource to answers_grantee")).text, QString());
    EXPECT_EQ(answerOf(sys, QStringLiteral("grant dba to answers_grantee")).text, QString());

    TOracleQuery q(&sys);
    q.setSql(QStringLiteral("select granted_role from dba_role_privs where grantee = :u order by granted_role"));
    q.declareVariable(QStringLiteral("u"), otString);
    q.setVariable(QStringLiteral("u"), user);
    q.execute();
    QStringList roles;
    for (; !q.eof(); q.next())
        roles << q.field(0);
    EXPECT_EQ(roles, (QStringList{QStringLiteral("CONNECT"), QStringLiteral("DBA"), QStringLiteral("RESOURCE")}));

    TOracleSession grantee;
    grantee.setLogonUsername(user);
    grantee.setLogonPassword(QStringLiteral("answers_grantee"));
    grantee.setLogonDatabase(standin::demoAlias());
    grantee.logOn();
    EXPECT_EQ(oratest::firstValue(grantee, QStringLiteral("select count(*) from user_role_privs "
                                                          "where granted_role in ('CONNECT', 'RESOURCE', 'DBA')")),
              QStringLiteral("3"));
    EXPECT_EQ(oratest::firstValue(grantee, QStringLiteral("select count(*) from dba_sys_privs "
                                                          "where grantee = 'RESOURCE' and privilege = 'CREATE TABLE'")),
              QStringLiteral("1"));
    grantee.logOff();
    EXPECT_EQ(answerOf(sys, QStringLiteral("drop user answers_grantee cascade")).text, QString());
}

// A unix-socket relay between a session and the stand-in server, cut as a broken network or
// a dead server cuts a connection.
class SocketRelay {
public:
    SocketRelay(const QString &server, const QString &socketPath) : server_(server.toStdString())
    {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(socketPath.toStdString());
        if (bind(listener_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(listener_, 1) != 0)
            ADD_FAILURE() << "relay cannot listen on " << socketPath.toStdString();
        worker_ = std::thread([this] { run(); });
    }
    ~SocketRelay()
    {
        cut();
        close(listener_);
    }
    // Closes both ends; returns once they are closed.
    void cut()
    {
        cut_ = true;
        if (worker_.joinable())
            worker_.join();
    }

private:
    static sockaddr_un addressOf(const std::string &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        return address;
    }

    void run()
    {
        pollfd waiting{listener_, POLLIN, 0};
        while (!cut_ && poll(&waiting, 1, 20) <= 0) {
        }
        if (cut_)
            return;
        const int client = accept(listener_, nullptr, nullptr);
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(server_);
        if (connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            relay(client, server);
        close(client);
        close(server);
    }

    void relay(int client, int server)
    {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[8192];
        while (!cut_) {
            if (poll(ends, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
                if (n <= 0 || write(ends[1 - i].fd, buffer, size_t(n)) != n)
                    return;
            }
        }
    }

    std::string server_;
    int listener_ = -1;
    std::atomic<bool> cut_{false};
    std::thread worker_;
};

// The value of key= in the first service of a service file.
QString serviceValue(const QString &text, const QString &key)
{
    const QRegularExpression re(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
    return re.match(text).captured(1).trimmed();
}

TEST(OracleConnection, ALostConnectionIsEndOfFileThenNotConnected)
{
    QFile services(standin::serviceFile());
    ASSERT_TRUE(services.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(services.readAll());
    QTemporaryDir folder(QStringLiteral("/tmp/tavr-relay-XXXXXX"));
    const QString socket = folder.path() + QStringLiteral("/.s.PGSQL.5432");
    SocketRelay relay(serviceValue(text, QStringLiteral("host")) + QStringLiteral("/.s.PGSQL.5432"), socket);

    // The session reaches the server through the relay: a service of its own.
    const QString relayed = folder.path() + QStringLiteral("/pg_service.conf");
    QFile file(relayed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[RELAYED]\nhost=%1\nport=5432\ndbname=%2\n")
                   .arg(folder.path(), serviceValue(text, QStringLiteral("dbname")))
                   .toUtf8());
    file.close();
    const QByteArray before = qgetenv("PGSERVICEFILE");
    qputenv("PGSERVICEFILE", relayed.toUtf8());
    TOracleSession session;
    session.setLogonUsername(QStringLiteral("TAVN"));
    session.setLogonPassword(QStringLiteral("TAVN"));
    session.setLogonDatabase(QStringLiteral("RELAYED"));
    session.logOn();
    qputenv("PGSERVICEFILE", before);

    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select 'up' from dual")), QStringLiteral("up"));
    relay.cut();
    EXPECT_EQ(answerOf(session, QStringLiteral("select 'up' from dual")).text.toStdString(),
              "ORA-03113: end-of-file on communication channel");
    EXPECT_EQ(answerOf(session, QStringLiteral("select 'up' from dual")).text.toStdString(),
              "ORA-03114: not connected to ORACLE");
}

} // namespace
