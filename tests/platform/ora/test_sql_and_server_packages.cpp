// Oracle SQL and server packages that users' packages call, sent through the access layer to
// the stand-in server: UPDATE and MERGE setting columns named with the table's alias,
// numbers joined by ||, DBMS_LOB on CLOBs and BLOBs with its constants and conversions,
// UTL_ENCODE's base 64, application contexts (CREATE CONTEXT,
// DBMS_SESSION.SET_CONTEXT, SYS_CONTEXT), OWA_UTIL.WHO_CALLED_ME, HEXTORAW and RAWTOHEX,
// SESSION_PRIVS and SESSION_ROLES, and an index on an expression with its dictionary rows.
// Each case is an Oracle example with Oracle's answer: the :r it gives, the rows it leaves,
// or its error.
#include "platform/ora/OracleQuery.h"
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.t_sm (a numeric, b numeric);
        create table tavn.t_sm_lob (txt text, bin bytea);
        alter table tavn.t_sm owner to "TAVN";
        alter table tavn.t_sm_lob owner to "TAVN";
        insert into tavn.t_sm_lob values ('abcdef', '\xcafe');
        insert into oracompat.sys_privs (grantee, privilege) values ('TAVN', 'CREATE ANY CONTEXT')
            on conflict do nothing;
        do $$ begin
            if not exists (select 1 from pg_roles where rolname = 'SM_TEST_ROLE') then
                create role "SM_TEST_ROLE" nologin;
            end if;
        end $$;
        grant "SM_TEST_ROLE" to "TAVN";
        insert into oracompat.sys_privs (grantee, privilege) values ('SM_TEST_ROLE', 'DROP ANY CONTEXT')
            on conflict do nothing;
    )SQL");
}

// The stored units and the context the cases use, made once through the session as a
// developer makes them.
void createUnits(TOracleSession &session)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *unit : {
             "create or replace context sm_ctx using pck_sm_ctx",
             R"PLSQL(create or replace package pck_sm_ctx is
  procedure set_value(p_attribute varchar2, p_value varchar2);
  procedure clear_value(p_attribute varchar2);
  procedure clear_all;
end;)PLSQL",
             R"PLSQL(create or replace package body pck_sm_ctx is
  procedure set_value(p_attribute varchar2, p_value varchar2) is
  begin
    dbms_session.set_context('sm_ctx', p_attribute, p_value);
  end;
  procedure clear_value(p_attribute varchar2) is
  begin
    dbms_session.clear_context('sm_ctx', null, p_attribute);
  end;
  procedure clear_all is
  begin
    dbms_session.clear_all_context('sm_ctx');
  end;
end;)PLSQL",
             R"PLSQL(create or replace package pck_sm_who is
  function who return varchar2;
  procedure via_package(r out varchar2);
end;)PLSQL",
             R"PLSQL(create or replace package body pck_sm_who is
  function who return varchar2 is
    o varchar2(30);
    n varchar2(30);
    l number;
    t varchar2(30);
  begin
    owa_util.who_called_me(o, n, l, t);
    return o || '.' || n || ':' || t || case when l > 0 then ' at a line' end;
  end;
  procedure via_package(r out varchar2) is
  begin
    r := who;
  end;
end;)PLSQL",
             R"PLSQL(create or replace procedure sm_who_caller(r out varchar2) is
begin
  r := pck_sm_who.who;
end;)PLSQL",
             R"PLSQL(create or replace procedure sm_exclaim(c in out clob) is
begin
  dbms_lob.append(c, '!');
end;)PLSQL",
             "create or replace package pck_sm_log is g_log clob; procedure add(p_text varchar2); end;",
             R"PLSQL(create or replace package body pck_sm_log is
  procedure add(p_text varchar2) is
  begin
    dbms_lob.append(g_log, p_text);
  end;
end;)PLSQL",
             "create or replace package pck_sm_bin is g_bin blob; end;",
             R"PLSQL(create or replace function sm_base64(p blob) return clob is
  encoded clob;
  place integer := 1;
  chunk raw(48);
begin
  dbms_lob.createtemporary(encoded, true);
  while place <= dbms_lob.getlength(p) loop
    chunk := dbms_lob.substr(p, 48, place);
    dbms_lob.append(encoded, utl_raw.cast_to_varchar2(utl_encode.base64_encode(chunk)));
    place := place + 48;
  end loop;
  return encoded;
end;)PLSQL",
             "create or replace function sm_tz_year(p timestamp with local time zone) return varchar2 is "
             "begin return to_char(p, 'YYYY'); end;",
             "create index sm_fbi on t_sm (a*2+b)"}) {
        TOracleQuery q(&session);
        q.setSql(QString::fromUtf8(unit));
        q.execute();
    }
}

struct SqlCase {
    const char *name;
    const char *sql;      // with :r, a string bind whose value is the answer
    const char *expected; // :r, the first value of check, or "ORA-nnnnn"
    const char *check = nullptr; // a query run after sql
};

void PrintTo(const SqlCase &c, std::ostream *os)
{
    *os << c.name;
}

class SqlAndServerPackages : public ::testing::TestWithParam<SqlCase> {
protected:
    void SetUp() override
    {
        createFixtures();
        oratest::admin(QStringLiteral("truncate tavn.t_sm; insert into tavn.t_sm values (1, 10), (2, 20)"));
        oratest::logOn(session);
        createUnits(session);
    }

    void TearDown() override
    {
        if (session.inTransaction())
            session.rollback();
    }

    TOracleSession session;
};

TEST_P(SqlAndServerPackages, GiveOraclesAnswer)
{
    const SqlCase &c = GetParam();
    oratest::expectAnswer(session, c.sql, c.expected, c.check);
}

const SqlCase kCases[] = {
    // columns set with the table's alias or name, in SQL and PL/SQL
    {"UpdateAliasQualifiedColumn", "update t_sm x set x.b = x.b + 1 where x.a = 1", "11",
     "select b from t_sm where a = 1"},
    {"UpdateTableQualifiedColumn", "update tavn.t_sm set t_sm.b = 7 where t_sm.a = 2", "7",
     "select b from t_sm where a = 2"},
    {"UpdateAliasQualifiedColumnList", "update t_sm x set (x.a, x.b) = (select 3, 30 from dual) where x.a = 2", "1",
     "select count(*) from t_sm where a = 3 and b = 30"},
    {"UpdateAliasQualifiedInBlock",
     "declare v number := 5; begin update t_sm x set x.b = v where x.a = 2; :r := sql%rowcount; end;", "1"},
    {"MergeAliasQualifiedColumns",
     "merge into t_sm x using (select 1 a, 50 b from dual union all select 9, 90 from dual) s on (x.a = s.a) "
     "when matched then update set x.b = s.b when not matched then insert (x.a, x.b) values (s.a, s.b)",
     "900", "select sum(a * b) from t_sm"},
    {"MergeAliasQualifiedInBlock",
     "declare v number := 60; begin merge into t_sm x using dual on (x.a = 2) when matched then update set x.b = v; end;",
     "60", "select b from t_sm where a = 2"},
    // numbers joined by || are joined as their texts
    {"CollectionCountAndFirst",
     "declare type t is table of number index by pls_integer; a t; begin a(3) := 1; a(5) := 2; "
     ":r := a.count || a.first; end;",
     "23"},
    {"NumbersInSql", "begin select 1 || 2 || 3.5 into :r from dual; end;", "123.5"},
    {"NumberExpressions",
     "declare n number := 4; begin :r := n || (n + 1) || case when n > 3 then n * 2 end || -1; end;", "458-1"},
    {"TextAndNumbersStillJoin", "begin :r := 'a' || 1 || 'b' || null || 2; end;", "a1b2"},
    // DBMS_LOB on a CLOB: a temporary LOB written and read
    {"LobWrittenAndRead",
     "declare c clob; begin dbms_lob.createtemporary(c, true); dbms_lob.append(c, 'Hello'); "
     "dbms_lob.writeappend(c, 7, ', worldXX'); :r := dbms_lob.getlength(c) || '|' || dbms_lob.substr(c, 5, 8) || '|' "
     "|| dbms_lob.instr(c, 'o') || '|' || dbms_lob.instr(c, 'o', 1, 2) || '|' || dbms_lob.instr(c, 'z'); "
     "dbms_lob.freetemporary(c); end;",
     "12|world|5|9|0"},
    {"TemporaryLobIsEmptyNotNull",
     "declare c clob; begin dbms_lob.createtemporary(c, false, dbms_lob.call); "
     ":r := case when c is null then 'null' else 'empty ' || dbms_lob.getlength(c) end; end;",
     "empty 0"},
    {"LobSubstrOutOfRangeIsNull",
     "declare c clob := 'abc'; begin :r := nvl(dbms_lob.substr(c, 0, 1), 'null') || nvl(dbms_lob.substr(c, 2, 9), 'null'); end;",
     "nullnull"},
    {"AppendToNullLob", "declare c clob; begin dbms_lob.append(c, 'x'); end;", "ORA-06502"},
    {"WriteAppendAmountOutOfRange",
     "declare c clob; begin dbms_lob.createtemporary(c, true); dbms_lob.writeappend(c, 0, 'x'); end;", "ORA-21560"},
    {"LobColumnInSql", "begin select dbms_lob.substr(txt, 3, 2) || dbms_lob.getlength(txt) into :r from t_sm_lob; end;",
     "bcd6"},
    {"LobInOutParameter", "declare c clob := 'hi'; begin sm_exclaim(c); sm_exclaim(c); :r := c; end;", "hi!!"},
    {"LobPackageVariableAsInOutArgument",
     "begin pck_sm_log.g_log := 'log:'; pck_sm_log.add('x'); pck_sm_log.add('y'); :r := pck_sm_log.g_log; end;", "log:xy"},
    // a LOB never created is no locator to append to
    {"LobPackageVariableNeverCreated", "begin pck_sm_log.add('x'); end;", "ORA-06502"},
    // calls with a literal or NULL for the LOB take it as a CLOB
    {"LobCallsWithLiterals",
     "begin :r := dbms_lob.substr('abc', 2, 1) || nvl(to_char(dbms_lob.getlength(null)), '-') "
     "|| dbms_lob.instr('banana', 'an', 1, 2) || nvl(dbms_lob.substr(null, 1, 1), '-'); end;",
     "ab-4-"},
    // DBMS_LOB on a BLOB: bytes where a CLOB has characters, RAW where it has text
    {"BlobWrittenAndRead",
     "declare b blob; begin dbms_lob.createtemporary(b, true); dbms_lob.append(b, hextoraw('48656C6C6F')); "
     "dbms_lob.writeappend(b, 3, hextoraw('2C2058FF')); :r := dbms_lob.getlength(b) || '|' "
     "|| rawtohex(dbms_lob.substr(b, 2, 7)) || '|' || dbms_lob.instr(b, hextoraw('6C')) || '|' "
     "|| dbms_lob.instr(b, hextoraw('6C'), 1, 2) || '|' || dbms_lob.instr(b, hextoraw('FF')) || '|' "
     "|| utl_raw.cast_to_varchar2(dbms_lob.substr(b)); dbms_lob.freetemporary(b); "
     ":r := :r || nvl(rawtohex(b), '|freed'); end;",
     "8|2058|3|4|0|Hello, X|freed"},
    {"TemporaryBlobIsEmptyNotNull",
     "declare b blob; begin dbms_lob.createtemporary(b, false, dbms_lob.session); "
     ":r := case when b is null then 'null' else 'empty ' || dbms_lob.getlength(b) end; end;",
     "empty 0"},
    {"BlobSubstrOutOfRangeIsNull",
     "declare b blob := hextoraw('010203'); begin :r := nvl(rawtohex(dbms_lob.substr(b, 0, 1)), 'null') "
     "|| nvl(rawtohex(dbms_lob.substr(b, 2, 4)), 'null') || nvl(to_char(dbms_lob.instr(b, hextoraw('01'), 0)), 'null'); end;",
     "nullnullnull"},
    {"AppendToNullBlob", "declare b blob; begin dbms_lob.append(b, hextoraw('01')); end;", "ORA-06502"},
    {"BlobWriteAppendAmountOutOfRange",
     "declare b blob; begin dbms_lob.createtemporary(b, true); dbms_lob.writeappend(b, 32768, hextoraw('01')); end;",
     "ORA-21560"},
    {"BlobWriteAppendLongerThanBuffer",
     "declare b blob; begin dbms_lob.createtemporary(b, true); dbms_lob.writeappend(b, 2, hextoraw('01')); end;",
     "ORA-06502"},
    {"BlobColumnInSql",
     "begin select rawtohex(dbms_lob.substr(bin, 1, 2)) || dbms_lob.getlength(bin) into :r from t_sm_lob; end;", "FE2"},
    {"BlobPackageVariableAsInOutArgument",
     "begin dbms_lob.createtemporary(pck_sm_bin.g_bin, true); dbms_lob.append(pck_sm_bin.g_bin, hextoraw('01')); "
     "dbms_lob.writeappend(pck_sm_bin.g_bin, 1, hextoraw('02')); :r := rawtohex(pck_sm_bin.g_bin); end;",
     "0102"},
    // the package's constants, named without parentheses as PL/SQL names them
    {"LobConstants",
     "declare m number := dbms_lob.lobmaxsize; n pls_integer; begin n := dbms_lob.lob_readwrite; "
     ":r := m || '|' || dbms_lob.default_csid || dbms_lob.default_lang_ctx || dbms_lob.no_warning "
     "|| dbms_lob.warn_inconvertible_char || dbms_lob.lob_readonly || n; end;",
     "18446744073709551615|000101"},
    // OPEN and CLOSE check the locator and the mode
    {"LobsOpenedAndClosed",
     "declare c clob; b blob; begin dbms_lob.createtemporary(c, true); dbms_lob.createtemporary(b, true); "
     "dbms_lob.open(c, dbms_lob.lob_readwrite); dbms_lob.writeappend(c, 2, 'ok'); dbms_lob.close(c); "
     "dbms_lob.open(b, dbms_lob.lob_readonly); dbms_lob.close(b); :r := c; end;",
     "ok"},
    {"OpenNullLob", "declare b blob; begin dbms_lob.open(b, dbms_lob.lob_readonly); end;", "ORA-06502"},
    {"OpenInNoMode", "declare c clob := 'x'; begin dbms_lob.open(c, 2); end;", "ORA-21560"},
    // CONVERTTOBLOB and CONVERTTOCLOB in the database character set AL32UTF8; a second call
    // goes on where the offsets of the first one point
    {"ClobConvertedToBlobInParts",
     "declare c clob := 'añb€c'; b blob; d integer := 1; s integer := 1; l integer := dbms_lob.default_lang_ctx; "
     "w integer; begin dbms_lob.createtemporary(b, true); "
     "dbms_lob.converttoblob(b, c, 2, d, s, dbms_lob.default_csid, l, w); :r := d || ',' || s || '|'; "
     "dbms_lob.converttoblob(b, c, dbms_lob.lobmaxsize, d, s, dbms_lob.default_csid, l, w); "
     ":r := :r || rawtohex(b) || '|' || d || ',' || s || '|' || l || w; end;",
     "4,3|61C3B162E282AC63|9,6|00"},
    {"BlobConvertedToClob",
     "declare b blob := hextoraw('47727CC3BC'); c clob; d integer := 1; s integer := 1; l integer := 0; w integer; "
     "begin dbms_lob.createtemporary(c, true); dbms_lob.converttoclob(c, b, dbms_lob.lobmaxsize, d, s, 0, l, w); "
     ":r := c || '|' || d || ',' || s || '|' || w; end;",
     "Gr|ü|5,6|0"},
    // written over the LOB from the offset on, a zero byte or a space filling the gap
    {"ConversionWrittenAtOffsets",
     "declare c clob := 'ab'; b blob := hextoraw('AAAAAA'); d integer := 5; s integer := 2; l integer := 0; w integer; "
     "c2 clob := 'xyz'; d2 integer := 2; s2 integer := 1; "
     "begin dbms_lob.converttoblob(b, c, 1, d, s, 0, l, w); dbms_lob.converttoclob(c2, hextoraw('3132'), 1, d2, s2, 0, l, w); "
     ":r := rawtohex(b) || '|' || d || ',' || s || '|' || c2 || '|' || d2 || ',' || s2; end;",
     "AAAAAA0062|6,3|x1z|3,2"},
    {"ConversionOfInconvertibleBytes",
     "declare c clob := 'abcdef'; d integer := 3; s integer := 1; l integer := 0; w integer; "
     "begin dbms_lob.converttoclob(c, hextoraw('41FF42'), 3, d, s, 0, l, w); "
     ":r := c || '|' || d || ',' || s || '|' || case w when dbms_lob.warn_inconvertible_char then 'warned' end; end;",
     "abA\xEF\xBF\xBD" "Bf|6,4|warned"},
    {"ConversionIntoNullLob",
     "declare b blob; d integer := 1; s integer := 1; l integer := 0; w integer; "
     "begin dbms_lob.converttoblob(b, 'x', 1, d, s, 0, l, w); end;",
     "ORA-06502"},
    {"ConversionWithNullLanguageContext",
     "declare b blob := hextoraw('00'); d integer := 1; s integer := 1; l integer; w integer; "
     "begin dbms_lob.converttoblob(b, 'x', 1, d, s, 0, l, w); end;",
     "ORA-06502"},
    {"ConversionAtOffsetZero",
     "declare c clob := 'x'; d integer := 0; s integer := 1; l integer := 0; w integer; "
     "begin dbms_lob.converttoclob(c, hextoraw('41'), 1, d, s, 0, l, w); end;",
     "ORA-21560"},
    {"ConversionOfNoAmount",
     "declare b blob := hextoraw('00'); d integer := 1; s integer := 1; l integer := 0; w integer; "
     "begin dbms_lob.converttoblob(b, 'x', 0, d, s, 0, l, w); end;",
     "ORA-21560"},
    // UTL_ENCODE's base 64: lines of 64 characters ended by CR LF
    {"Base64Encoded",
     "begin :r := utl_raw.cast_to_varchar2(utl_encode.base64_encode(utl_raw.cast_to_raw('TEST'))) || '|' "
     "|| rawtohex(utl_encode.base64_encode(hextoraw('00FF10'))); end;",
     "VEVTVA==|41503851"},
    {"Base64EncodedLines",
     "declare crlf varchar2(2) := chr(13) || chr(10); begin "
     ":r := replace(utl_raw.cast_to_varchar2(utl_encode.base64_encode(utl_raw.cast_to_raw(rpad('a', 49, 'a')))), crlf, '/') "
     "|| '|' || replace(utl_raw.cast_to_varchar2(utl_encode.base64_encode(utl_raw.cast_to_raw(rpad('b', 48, 'b')))), crlf, '/'); end;",
     "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh/YQ==|"
     "YmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJi/"},
    // a BLOB coded in chunks of 48 bytes, as libraries code one, is coded as a whole
    {"Base64OfBlobInChunks",
     "declare b blob; begin dbms_lob.createtemporary(b, true); "
     "for i in 1 .. 100 loop dbms_lob.writeappend(b, 1, hextoraw('41')); end loop; "
     ":r := case when sm_base64(b) = utl_raw.cast_to_varchar2(utl_encode.base64_encode(b)) then 'same ' end "
     "|| dbms_lob.getlength(sm_base64(b)); end;",
     "same 140"},
    {"Base64Decoded",
     "begin :r := utl_raw.cast_to_varchar2(utl_encode.base64_decode(utl_raw.cast_to_raw('VEVT' || chr(13) || chr(10) || 'VA=='))) "
     "|| '|' || rawtohex(utl_encode.base64_decode(utl_encode.base64_encode(hextoraw('00FF10')))) || '|' "
     "|| nvl(rawtohex(utl_encode.base64_decode(null)), 'null'); end;",
     "TEST|00FF10|null"},
    // application contexts: set only from their package, read by SYS_CONTEXT, for the session
    {"ContextSetByItsPackage",
     "begin pck_sm_ctx.set_value('colour', 'red'); :r := sys_context('SM_CTX', 'COLOUR') || '/' || "
     "sys_context('sm_ctx', 'colour'); end;",
     "red/red"},
    {"ContextSetOutsideItsPackage", "begin dbms_session.set_context('sm_ctx', 'colour', 'blue'); end;", "ORA-01031"},
    {"ContextAttributeCleared",
     "begin pck_sm_ctx.set_value('a', '1'); pck_sm_ctx.set_value('b', '2'); pck_sm_ctx.clear_value('a'); "
     ":r := nvl(sys_context('sm_ctx', 'a'), '-') || sys_context('sm_ctx', 'b'); end;",
     "-2"},
    {"ContextAttributeNotSet", "begin :r := nvl(sys_context('sm_ctx', 'never_set'), 'none'); end;", "none"},
    {"ContextCreatedTwice", "create context sm_ctx using pck_sm_ctx", "ORA-00955"},
    {"ContextAccessedGlobally", "create context sm_ctx_global using pck_sm_ctx accessed globally", "ORA-03001"},
    {"ContextDroppedThatDoesNotExist", "drop context sm_no_such_ctx", "ORA-04043"},
    {"ContextReadInSql", "begin pck_sm_ctx.set_value('n', '42'); select sys_context('sm_ctx', 'n') + 1 into :r from dual; end;",
     "43"},
    // OWA_UTIL.WHO_CALLED_ME names the caller of the routine that asks
    {"WhoCalledMeFromProcedure", "begin sm_who_caller(:r); end;", "TAVN.SM_WHO_CALLER:PROCEDURE at a line"},
    {"WhoCalledMeFromPackage", "begin pck_sm_who.via_package(:r); end;", "TAVN.PCK_SM_WHO:PACKAGE BODY at a line"},
    {"WhoCalledMeFromAnonymousBlock", "begin :r := pck_sm_who.who; end;", ".:ANONYMOUS BLOCK at a line"},
    // HEXTORAW and RAWTOHEX
    {"HexToRawInPlsql",
     "declare r raw(4); begin r := hextoraw('4F4b'); :r := rawtohex(r) || utl_raw.cast_to_varchar2(r); end;", "4F4BOK"},
    {"HexToRawOddDigits", "begin :r := rawtohex(hextoraw('abc')); end;", "0ABC"},
    {"HexToRawInSql", "begin select rawtohex(hextoraw('ff')) into :r from dual; end;", "FF"},
    {"HexToRawOfNoHexNumber", "declare r raw(4); begin r := hextoraw('xyz'); end;", "ORA-01465"},
    // the session's privileges and roles, direct and through roles
    {"SessionPrivilegeGranted", "begin select count(*) into :r from session_privs where privilege = 'CREATE ANY CONTEXT'; end;",
     "1"},
    {"SessionPrivilegeThroughRole",
     "begin select count(*) into :r from session_privs where privilege = 'DROP ANY CONTEXT'; end;", "1"},
    {"SessionPrivilegeNotGranted", "begin select count(*) into :r from session_privs where privilege = 'DROP USER'; end;",
     "0"},
    {"SessionRole", "begin select role into :r from session_roles where role = 'SM_TEST_ROLE'; end;", "SM_TEST_ROLE"},
    // an index on an arithmetic expression
    {"FunctionBasedIndexType", "begin select index_type into :r from user_indexes where index_name = 'SM_FBI'; end;",
     "FUNCTION-BASED NORMAL"},
    {"FunctionBasedIndexExpression",
     "begin select column_expression || ' ' || column_position into :r from user_ind_expressions "
     "where index_name = 'SM_FBI'; end;",
     "\"A\"*2+\"B\" 1"},
    {"IndexOnExpressionThatChanges", "create index sm_fbi_now on t_sm (sysdate - a)", "ORA-01743"},
    {"FunctionBasedIndexFindsRows", "begin select b into :r from t_sm where a*2+b = 24; end;", "20"},
    // what logging packages call of DBMS_UTILITY, DBMS_SESSION and DBMS_FLASHBACK
    {"FormatErrorStackInHandler",
     "declare x number := 0; begin x := 1 / x; exception when others then :r := dbms_utility.format_error_stack || '|'; end;",
     "ORA-01476: divisor is equal to zero\n|"},
    {"FormatErrorStackOutsideHandler", "begin :r := nvl(dbms_utility.format_error_stack(), 'none'); end;", "none"},
    {"ClientIdentifier",
     "begin dbms_session.set_identifier('batch 7'); :r := sys_context('userenv', 'client_identifier'); "
     "dbms_session.clear_identifier; :r := :r || '/' || nvl(sys_context('userenv', 'client_identifier'), '-'); end;",
     "batch 7/-"},
    {"ContextClearedWhole",
     "begin pck_sm_ctx.set_value('n', '42'); pck_sm_ctx.clear_all; :r := nvl(sys_context('sm_ctx', 'n'), '-'); end;", "-"},
    {"ClientIdentifierOutlivesRollback",
     "begin dbms_session.set_identifier('kept'); insert into t_sm values (5, 5); rollback; end;", "kept",
     "select sys_context('userenv', 'client_identifier') from dual"},
    {"NoClusterDatabase", "begin :r := case when dbms_utility.is_cluster_database then 'Y' else 'N' end; end;", "N"},
    {"SystemChangeNumberGrows",
     "declare a number := dbms_flashback.get_system_change_number; begin insert into t_sm values (9, 9); "
     ":r := case when dbms_flashback.get_system_change_number >= a and a > 0 then 'Y' end; end;",
     "Y"},
    // time zone and interval types, with the precisions Oracle writes
    {"TimestampWithLocalTimeZoneParameter", "begin :r := sm_tz_year(timestamp '2024-05-01 10:00:00'); end;", "2024"},
    {"IntervalWithLeadingPrecision",
     "declare i interval day(3) to second(0) := interval '2' day; begin :r := extract(day from i); end;", "2"},
    {"TableOfIntervalsAndZones",
     "begin begin execute immediate 'drop table sm_zones'; exception when others then null; end; "
     "execute immediate 'create table sm_zones (a timestamp(3) with local time zone, b interval day(3) to second(2), "
     "c interval year(2) to month)'; select count(*) into :r from user_tab_columns where table_name = 'SM_ZONES'; end;",
     "3"},
};
INSTANTIATE_TEST_SUITE_P(Table, SqlAndServerPackages, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

// A context made, made again with OR REPLACE and dropped; dropping it again is ORA-04043.
TEST(ApplicationContexts, ReplacedAndDropped)
{
    createFixtures();
    TOracleSession session;
    oratest::logOn(session);
    createUnits(session);
    EXPECT_EQ(oratest::answer(session, QStringLiteral("create context sm_ctx_dropped using pck_sm_ctx")), QString());
    EXPECT_EQ(oratest::answer(session, QStringLiteral("create or replace context sm_ctx_dropped using tavn.pck_sm_who")),
              QString());
    EXPECT_EQ(oratest::answer(session, QStringLiteral("drop context sm_ctx_dropped")), QString());
    EXPECT_EQ(oratest::answer(session, QStringLiteral("drop context sm_ctx_dropped")), QStringLiteral("ORA-04043"));
}

// A context's values belong to the session that set them, and a rollback keeps them.
TEST(ApplicationContexts, BelongToTheSessionAndOutliveRollback)
{
    createFixtures();
    TOracleSession setter, other;
    oratest::logOn(setter);
    createUnits(setter);
    oratest::logOn(other);
    ASSERT_EQ(oratest::answer(setter, QStringLiteral("begin insert into t_sm values (5, 5); "
                                                     "pck_sm_ctx.set_value('kept', 'yes'); end;")),
              QString());
    ASSERT_TRUE(setter.inTransaction());
    setter.rollback();
    EXPECT_EQ(oratest::firstValue(setter, QStringLiteral("select sys_context('sm_ctx', 'kept') from dual")),
              QStringLiteral("yes"));
    EXPECT_EQ(oratest::firstValue(setter, QStringLiteral("select count(*) from t_sm where a = 5")), QStringLiteral("0"));
    EXPECT_EQ(oratest::firstValue(other, QStringLiteral("select nvl(sys_context('sm_ctx', 'kept'), 'unset') from dual")),
              QStringLiteral("unset"));
}

} // namespace
