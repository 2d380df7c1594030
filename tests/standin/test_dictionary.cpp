// The Oracle data dictionary and performance views of the stand-in server: they list the
// objects that exist with Oracle's types, names and values, as the programs query them.
#include "PgClient.h"

#include <gtest/gtest.h>

using standin_test::PgClient;
using standin_test::Result;

namespace {

// Objects of every kind in TAVN, created as the driver would create them.
const char *const kObjects[] = {
    "create table tavn.dict_parent (id numeric(10) constraint pk_dict_parent primary key, code varchar(20) not null unique)",
    "create table tavn.dict_child (id numeric(10) primary key, parent_id numeric(10) constraint fk_dict_child_parent "
    "references tavn.dict_parent, name varchar(40) not null, born timestamp(0), amount numeric(12,2), "
    "cnt integer, note text, kind char(3) default 'ABC', memo oracompat.long, "
    "constraint ck_dict_child_amount check (amount >= 0))",
    "create index dict_child_name on tavn.dict_child (name desc, born)",
    "comment on column tavn.dict_child.name is 'Ime otroka'",
    "create view tavn.dict_view as select id, name from tavn.dict_child",
    "create sequence tavn.dict_seq start with 5",
    "create function tavn.dict_func(p_code varchar, p_count integer default 1) returns numeric "
    "language sql as 'select 1::numeric'",
    "create procedure tavn.dict_proc() language sql as 'select 1'",
    "create function tavn.\"dict_pck$get_name\"(p_id numeric) returns varchar language sql as 'select null::varchar'",
    "create function tavn.dict_trg_fn() returns trigger language plpgsql as 'begin return new; end'",
    "create trigger bt_dict_child before insert or update on tavn.dict_child for each row "
    "execute function tavn.dict_trg_fn()",
};

class Dictionary : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(standin::available());
        PgClient tavn = PgClient::logon("TAVN", "TAVN");
        ASSERT_TRUE(tavn.connected()) << tavn.connectError();
        for (const char *sql : kObjects) {
            const Result r = tavn.run(sql);
            ASSERT_TRUE(r.ok) << sql << ": " << r.error;
        }
    }

    PgClient tavn = PgClient::logon("TAVN", "TAVN");
};

TEST_F(Dictionary, AllObjectsListsEveryObjectWithItsOracleType)
{
    struct Case {
        const char *name;
        const char *type;
    };
    const Case cases[] = {
        {"DICT_PARENT", "TABLE"},       {"DICT_CHILD", "TABLE"},         {"PK_DICT_PARENT", "INDEX"},
        {"DICT_CHILD_NAME", "INDEX"},   {"DICT_VIEW", "VIEW"},           {"DICT_SEQ", "SEQUENCE"},
        {"DICT_FUNC", "FUNCTION"},      {"DICT_PROC", "PROCEDURE"},      {"DICT_PCK", "PACKAGE"},
        {"BT_DICT_CHILD", "TRIGGER"},   {"PCKLOGPARAM", "PACKAGE BODY"}, {"GETSEQUENCE", "FUNCTION"},
    };
    for (const Case &c : cases) {
        const Result r = tavn.run("select object_type, status from all_objects where owner = 'TAVN' and object_name = $1 "
                                  "and object_type = $2",
                                  {c.name, c.type});
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.rows.size(), 1u) << c.name << " " << c.type;
        EXPECT_EQ(r.at(0, 1), "VALID") << c.name;
    }
    // A trigger's function is part of the trigger, a package member part of its package.
    EXPECT_EQ(tavn.value("select count(*) from all_objects where object_name in ('DICT_TRG_FN', 'GET_NAME', "
                         "'DICT_PCK$GET_NAME')"),
              "0");
    // The object list of the main form: names longer than seven characters of five types.
    EXPECT_EQ(tavn.value("select count(*) from all_objects where owner not in ('SYSTEM','SYS') and "
                         "length(object_name)>7 and object_type in ('TABLE','PROCEDURE','SEQUENCE','PACKAGE','FUNCTION') "
                         "and object_name = 'DICT_PARENT'"),
              "1");
    // The time stamp in Oracle's text form.
    EXPECT_TRUE(tavn.value("select timestamp ~ '^\\d{4}-\\d\\d-\\d\\d:\\d\\d:\\d\\d:\\d\\d$' from all_objects "
                           "where object_name = 'DICT_CHILD'")
                == "t");
}

TEST_F(Dictionary, TableColumnsCarryOracleTypesLengthsAndDefaults)
{
    struct Case {
        const char *column;
        const char *type;
        const char *length;
        const char *precision;
        const char *scale;
        const char *nullable;
        const char *id;
    };
    const Case cases[] = {
        {"ID", "NUMBER", "22", "10", "0", "N", "1"},
        {"PARENT_ID", "NUMBER", "22", "10", "0", "Y", "2"},
        {"NAME", "VARCHAR2", "40", "<null>", "<null>", "N", "3"},
        {"BORN", "DATE", "7", "<null>", "<null>", "Y", "4"},
        {"AMOUNT", "NUMBER", "22", "12", "2", "Y", "5"},
        {"CNT", "NUMBER", "22", "<null>", "0", "Y", "6"},
        {"NOTE", "CLOB", "4000", "<null>", "<null>", "Y", "7"},
        {"KIND", "CHAR", "3", "<null>", "<null>", "Y", "8"},
        {"MEMO", "LONG", "0", "<null>", "<null>", "Y", "9"},
    };
    const Result r = tavn.run("select column_name, data_type, data_length, data_precision, data_scale, nullable, "
                              "column_id from all_tab_columns where owner = 'TAVN' and table_name = 'DICT_CHILD' "
                              "order by column_id");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(r.at(i, 0), c.column);
        EXPECT_EQ(r.at(i, 1), c.type) << c.column;
        EXPECT_EQ(r.at(i, 2), c.length) << c.column;
        EXPECT_EQ(r.at(i, 3), c.precision) << c.column;
        EXPECT_EQ(r.at(i, 4), c.scale) << c.column;
        EXPECT_EQ(r.at(i, 5), c.nullable) << c.column;
        EXPECT_EQ(r.at(i, 6), c.id) << c.column;
    }
    EXPECT_EQ(tavn.value("select data_default from all_tab_columns where table_name = 'DICT_CHILD' and "
                         "column_name = 'KIND'"),
              "'ABC'");
    EXPECT_EQ(tavn.value("select comments from all_col_comments where owner = 'TAVN' and table_name = 'DICT_CHILD' "
                         "and column_name = 'NAME'"),
              "Ime otroka");
    // The view's columns are listed too.
    EXPECT_EQ(tavn.value("select count(*) from all_tab_columns where table_name = 'DICT_VIEW'"), "2");
    // The optional-column test of the script window.
    EXPECT_EQ(tavn.value("select count(*)  stevec from all_tab_columns where owner='TAVR_UTIL' and "
                         "table_name='TAVR_EXS' and column_name in ('SCRIPT_OWNER','SCRIPT_DATE')"),
              "2");
}

TEST_F(Dictionary, ConstraintsNameTheirColumnsAndReferencedKeys)
{
    const Result r = tavn.run("select constraint_name, constraint_type, r_owner, r_constraint_name, status, "
                              "search_condition, delete_rule from all_constraints where owner = 'TAVN' and "
                              "table_name = 'DICT_CHILD' order by constraint_type, constraint_name");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.at(0, 0), "CK_DICT_CHILD_AMOUNT");
    EXPECT_EQ(r.at(0, 1), "C");
    EXPECT_EQ(r.at(0, 5), "amount >= 0");
    EXPECT_EQ(r.at(1, 1), "P");
    EXPECT_EQ(r.at(2, 0), "FK_DICT_CHILD_PARENT");
    EXPECT_EQ(r.at(2, 1), "R");
    EXPECT_EQ(r.at(2, 2), "TAVN");
    EXPECT_EQ(r.at(2, 3), "PK_DICT_PARENT");
    EXPECT_EQ(r.at(2, 4), "ENABLED");
    EXPECT_EQ(r.at(2, 6), "NO ACTION");

    // The foreign keys that refer to a table's primary key (script execution's quAllFK).
    const Result fk = tavn.run("select fk.owner,fk.table_name,fk.constraint_name from all_constraints fk,all_constraints pk "
                               "where pk.owner= $1 and pk.table_name= $2 and pk.constraint_type='P' and "
                               "fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name",
                               {"TAVN", "DICT_PARENT"});
    ASSERT_TRUE(fk.ok) << fk.error;
    ASSERT_EQ(fk.rows.size(), 1u);
    EXPECT_EQ(fk.at(0, 2), "FK_DICT_CHILD_PARENT");

    // Primary-key columns with their types (master-detail form's quPKFields).
    const Result pk = tavn.run("select  pk.column_name,cl.data_type from all_cons_columns pk,all_tab_columns cl "
                               "where pk.owner=$1 and pk.constraint_name= (select constraint_name  from all_constraints "
                               "where owner=$1 and table_name=$2 and constraint_type='P') and cl.owner=$1 and "
                               "cl.table_name=$2 and cl.column_name=pk.column_name order by position",
                               {"TAVN", "DICT_PARENT"});
    ASSERT_TRUE(pk.ok) << pk.error;
    ASSERT_EQ(pk.rows.size(), 1u);
    EXPECT_EQ(pk.at(0, 0), "ID");
    EXPECT_EQ(pk.at(0, 1), "NUMBER");
}

TEST_F(Dictionary, IndexesListTheirColumnsInOrder)
{
    const Result idx = tavn.run("select index_name, uniqueness, table_owner from all_indexes where table_owner = 'TAVN' "
                                "and table_name = 'DICT_CHILD' order by index_name");
    ASSERT_TRUE(idx.ok) << idx.error;
    ASSERT_EQ(idx.rows.size(), 2u);
    EXPECT_EQ(idx.at(0, 0), "DICT_CHILD_NAME");
    EXPECT_EQ(idx.at(0, 1), "NONUNIQUE");
    EXPECT_EQ(idx.at(1, 1), "UNIQUE");

    const Result cols = tavn.run("select column_name, column_position, descend, column_length from all_ind_columns "
                                 "where index_owner=$1 and index_name=$2 order by column_position",
                                 {"TAVN", "DICT_CHILD_NAME"});
    ASSERT_TRUE(cols.ok) << cols.error;
    ASSERT_EQ(cols.rows.size(), 2u);
    EXPECT_EQ(cols.at(0, 0), "NAME");
    EXPECT_EQ(cols.at(0, 2), "DESC");
    EXPECT_EQ(cols.at(0, 3), "40");
    EXPECT_EQ(cols.at(1, 0), "BORN");
    EXPECT_EQ(cols.at(1, 1), "2");
}

TEST_F(Dictionary, TriggersShowTheirEventsAndStatus)
{
    const std::string query = "select trigger_type, triggering_event, table_owner, status from all_triggers "
                              "where owner = 'TAVN' and table_name = 'DICT_CHILD' and trigger_name = 'BT_DICT_CHILD'";
    Result r = tavn.run(query);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.at(0, 0), "BEFORE EACH ROW");
    EXPECT_EQ(r.at(0, 1), "INSERT OR UPDATE");
    EXPECT_EQ(r.at(0, 2), "TAVN");
    EXPECT_EQ(r.at(0, 3), "ENABLED");

    ASSERT_TRUE(tavn.run("alter table tavn.dict_child disable trigger bt_dict_child").ok);
    EXPECT_EQ(tavn.value("select status from all_triggers where trigger_name = 'BT_DICT_CHILD'"), "DISABLED");
    ASSERT_TRUE(tavn.run("alter table tavn.dict_child enable trigger bt_dict_child").ok);
    EXPECT_EQ(tavn.value("select status from all_triggers where trigger_name = 'BT_DICT_CHILD'"), "ENABLED");
}

TEST_F(Dictionary, ArgumentsStartWithTheResultOfAFunction)
{
    const Result r = tavn.run("select argument_name,data_type,in_out,position,defaulted from all_arguments "
                              "where object_name=$1 and owner=$2 order by position",
                              {"DICT_FUNC", "TAVN"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.at(0, 0), "<null>");
    EXPECT_EQ(r.at(0, 1), "NUMBER");
    EXPECT_EQ(r.at(0, 2), "OUT");
    EXPECT_EQ(r.at(0, 3), "0");
    EXPECT_EQ(r.at(1, 0), "P_CODE");
    EXPECT_EQ(r.at(1, 1), "VARCHAR2");
    EXPECT_EQ(r.at(1, 4), "N");
    EXPECT_EQ(r.at(2, 0), "P_COUNT");
    EXPECT_EQ(r.at(2, 1), "NUMBER");
    EXPECT_EQ(r.at(2, 4), "Y");

    // Package members carry their package's name (worksheet's quPackages).
    const Result p = tavn.run("select owner,package_name,object_name from all_arguments where package_name is not null "
                              "and owner like 'TAVN' and object_name like 'GET%' group by owner,package_name,object_name "
                              "order by owner,package_name,object_name");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.rows.size(), 4u);
    EXPECT_EQ(p.at(0, 1), "DICT_PCK");
    EXPECT_EQ(p.at(0, 2), "GET_NAME");
    EXPECT_EQ(p.at(1, 1), "PCKLOGPARAM");
    EXPECT_EQ(p.at(1, 2), "GETUSER");
    EXPECT_EQ(p.at(2, 1), "PCKOSNUTIL");
    EXPECT_EQ(p.at(2, 2), "GETPOT");
    EXPECT_EQ(p.at(3, 1), "PCKTAVRLOG");
    EXPECT_EQ(p.at(3, 2), "GETTERMINATE");

    // A procedure without arguments has one row without a name.
    EXPECT_EQ(tavn.value("select count(*) from all_arguments where object_name = 'DICT_PROC' and argument_name is null"),
              "1");
}

TEST_F(Dictionary, ViewsSequencesAndUsers)
{
    EXPECT_NE(tavn.value("select text from all_views where owner = 'TAVN' and view_name = 'DICT_VIEW'").find("dict_child"),
              std::string::npos);
    EXPECT_EQ(tavn.value("select last_number from all_sequences where sequence_owner = 'TAVN' and "
                         "sequence_name = 'DICT_SEQ'"),
              "5");
    EXPECT_EQ(tavn.value("select count(*) from all_users where username in ('FAKTUR', 'TAVN', 'TAVR_UTIL')"), "3");
    // Every user is an upper-case role that owns its lower-case schema in this database.
    EXPECT_EQ(tavn.value("select string_agg(username, ',' order by username) from all_users"),
              tavn.value("select string_agg(r.rolname, ',' order by r.rolname) from pg_roles r "
                         "join pg_namespace n on n.nspname = lower(r.rolname) and n.nspowner = r.oid "
                         "where r.rolname = upper(r.rolname)"));

    // A role of the cluster that has no schema in this database is no user here.
    PgClient admin = PgClient::admin();
    ASSERT_TRUE(admin.connected()) << admin.connectError();
    ASSERT_TRUE(admin.run("do $$ begin if not exists (select 1 from pg_roles where rolname = 'DICT_STRANGER') then "
                          "create role \"DICT_STRANGER\" login; end if; end $$")
                    .ok);
    EXPECT_EQ(tavn.value("select count(*) from all_users where username = 'DICT_STRANGER'"), "0");
    EXPECT_TRUE(admin.run("drop role if exists \"DICT_STRANGER\"").ok);
}

TEST_F(Dictionary, AllViewsShowWhatTheUserMayUseDbaViewsShowEverything)
{
    PgClient faktur = PgClient::logon("FAKTUR", "FAKTUR");
    ASSERT_TRUE(faktur.connected()) << faktur.connectError();
    const std::string all = "select count(*) from all_tables where owner = 'TAVN' and table_name = 'DICT_PARENT'";
    EXPECT_EQ(faktur.value(all), "0");
    EXPECT_EQ(faktur.value("select count(*) from dba_tables where owner = 'TAVN' and table_name = 'DICT_PARENT'"), "1");
    ASSERT_TRUE(tavn.run("grant select on tavn.dict_parent to \"FAKTUR\"").ok);
    EXPECT_EQ(faktur.value(all), "1");
    // USER_ views hold the user's own objects, without the owner column.
    const Result own = faktur.run("select * from user_tables");
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_TRUE(own.rows.empty());
    EXPECT_EQ(own.columns.front(), "table_name");
    EXPECT_EQ(tavn.value("select count(*) from user_objects where object_name = 'DICT_PARENT'"), "1");
}

// The registry of PL/SQL units as the driver fills it: source by line, status, errors.
TEST_F(Dictionary, RegistryUnitsShowTheirSourceStatusAndErrors)
{
    PgClient admin = PgClient::admin();
    ASSERT_TRUE(admin.connected()) << admin.connectError();
    ASSERT_TRUE(admin.run("insert into oracompat.plsql_units (owner, name, type, source, status) values "
                          "('TAVN', 'DICT_BROKEN', 'PACKAGE BODY', E'PACKAGE BODY dict_broken IS\\n  "
                          "PROCEDURE p IS\\n  BEGIN\\n    x := ;\\n  END;\\nEND;', 'INVALID')")
                    .ok);
    ASSERT_TRUE(admin.run("insert into oracompat.plsql_errors (owner, name, type, sequence, line, position, text, "
                          "message_number) values ('TAVN', 'DICT_BROKEN', 'PACKAGE BODY', 1, 4, 10, "
                          "'PLS-00103: Encountered the symbol \";\"', 103)")
                    .ok);
    const Result src = tavn.run("select text from all_source where owner=$1 and name=$2 and type=$3 order by line",
                                {"TAVN", "DICT_BROKEN", "PACKAGE BODY"});
    ASSERT_TRUE(src.ok) << src.error;
    ASSERT_EQ(src.rows.size(), 6u);
    EXPECT_EQ(src.at(0, 0), "PACKAGE BODY dict_broken IS\n");
    EXPECT_EQ(src.at(3, 0), "    x := ;\n");
    EXPECT_EQ(src.at(5, 0), "END;");

    EXPECT_EQ(tavn.value("select status from all_objects where object_name = 'DICT_BROKEN'"), "INVALID");
    const Result err = tavn.run("select line,position,text,message_number  from all_errors  where owner=$1 and "
                                "name=$2 order by sequence",
                                {"TAVN", "DICT_BROKEN"});
    ASSERT_TRUE(err.ok) << err.error;
    ASSERT_EQ(err.rows.size(), 1u);
    EXPECT_EQ(err.at(0, 0), "4");
    EXPECT_EQ(err.at(0, 1), "10");
    EXPECT_EQ(err.at(0, 3), "103");

    // The worksheet's error query over SYS.OBJ$ and SYS.ERROR$.
    const Result sys = tavn.run("select  o.name object, e.line line,e.\"position#\" position,e.text text from sys.obj$ o, "
                                "sys.error$ e where o.\"obj#\"=e.\"obj#\" and  o.\"type#\" in (4,7,8,9,11,12) and "
                                "o.\"owner#\"=userenv('SCHEMAID')::bigint and o.mtime >= $1::timestamp order by o.name,line",
                                {"2000-01-01 00:00:00"});
    ASSERT_TRUE(sys.ok) << sys.error;
    ASSERT_EQ(sys.rows.size(), 1u);
    EXPECT_EQ(sys.at(0, 0), "DICT_BROKEN");
    EXPECT_EQ(sys.at(0, 1), "4");

    // A fixed unit is VALID and its errors are gone.
    ASSERT_TRUE(admin.run("delete from oracompat.plsql_errors where name = 'DICT_BROKEN'").ok);
    ASSERT_TRUE(admin.run("update oracompat.plsql_units set status = 'VALID' where name = 'DICT_BROKEN'").ok);
    EXPECT_EQ(tavn.value("select status from all_objects where object_name = 'DICT_BROKEN'"), "VALID");
    EXPECT_EQ(tavn.value("select count(*) from all_errors where name = 'DICT_BROKEN'"), "0");
}

TEST_F(Dictionary, TriggerUnitsShowTheirPlsqlHeaderAndBody)
{
    PgClient admin = PgClient::admin();
    // A trigger whose PL/SQL compiled (its PostgreSQL trigger exists) and one that did not.
    ASSERT_TRUE(admin.run("insert into oracompat.plsql_units (owner, name, type, source, table_owner, table_name) "
                          "values ('TAVN', 'BT_DICT_CHILD', 'TRIGGER', E'TRIGGER bt_dict_child\\nBEFORE INSERT OR "
                          "UPDATE ON dict_child\\nFOR EACH ROW\\nBEGIN\\n  :new.name := upper(:new.name);\\nEND;', "
                          "'TAVN', 'DICT_CHILD')")
                    .ok);
    ASSERT_TRUE(admin.run("insert into oracompat.plsql_units (owner, name, type, source, status, table_owner, "
                          "table_name) values ('TAVN', 'AT_DICT_BROKEN', 'TRIGGER', E'TRIGGER at_dict_broken\\nAFTER "
                          "DELETE ON dict_parent\\nDECLARE\\n  n integer;\\nBEGIN\\n  insert into x values (1);"
                          "\\nEND;', 'INVALID', 'TAVN', 'DICT_PARENT')")
                    .ok);
    const Result r = tavn.run("select trigger_name, trigger_type, triggering_event, table_name, status, trigger_body, "
                              "description from all_triggers where table_owner = 'TAVN' and trigger_name in "
                              "('BT_DICT_CHILD', 'AT_DICT_BROKEN') order by trigger_name");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.at(0, 0), "AT_DICT_BROKEN");
    EXPECT_EQ(r.at(0, 1), "AFTER STATEMENT");
    EXPECT_EQ(r.at(0, 2), "DELETE");
    EXPECT_EQ(r.at(0, 3), "DICT_PARENT");
    EXPECT_EQ(r.at(0, 5), "DECLARE\n  n integer;\nBEGIN\n  insert into x values (1);\nEND;");
    EXPECT_EQ(r.at(1, 1), "BEFORE EACH ROW");
    EXPECT_EQ(r.at(1, 2), "INSERT OR UPDATE");
    EXPECT_EQ(r.at(1, 5), "BEGIN\n  :new.name := upper(:new.name);\nEND;");
    EXPECT_EQ(r.at(1, 6), "bt_dict_child\nBEFORE INSERT OR UPDATE ON dict_child\nFOR EACH ROW\n");
    EXPECT_EQ(tavn.value("select status from all_objects where object_name = 'AT_DICT_BROKEN'"), "INVALID");
    EXPECT_EQ(tavn.value("select count(*) from all_objects where object_name = 'BT_DICT_CHILD'"), "1");
    ASSERT_TRUE(admin.run("delete from oracompat.plsql_units where type = 'TRIGGER'").ok);
}

TEST_F(Dictionary, ReleaseIsAChoiceOfEachDatabase)
{
    // The main form's release test: the text after "RELEASE " up to the first blank.
    const std::string banner = "select banner from v$version where upper(banner) like 'ORACLE%'";
    EXPECT_EQ(tavn.value(banner), "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production");
    EXPECT_EQ(tavn.value("select value from v$parameter where name='compatible'"), "19.0.0.0.0");

    PgClient admin = PgClient::admin();
    ASSERT_TRUE(admin.run("update oracompat.settings set value = '9.2.0.1.0' where name = 'RELEASE'").ok);
    EXPECT_EQ(tavn.value(banner), "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
    EXPECT_EQ(tavn.value("select value from v$parameter where name='compatible'"), "9.2.0.1.0");
    ASSERT_TRUE(admin.run("update oracompat.settings set value = '19.0.0.0.0' where name = 'RELEASE'").ok);
}

TEST_F(Dictionary, SessionsListTheLoggedOnUsers)
{
    // The worksheet finds its own session id.
    const std::string own = tavn.value("select sid FROM gv$session WHERE \"user#\"=oracompat.uid() and status='ACTIVE' "
                                       "and last_call_et=0");
    EXPECT_EQ(own, std::to_string(PQbackendPID(tavn.get())));

    PgClient faktur = PgClient::logon("FAKTUR", "FAKTUR");
    ASSERT_TRUE(faktur.connected());
    const Result r = tavn.run("select substr(username,1,15) username,logon_time , sid, status,osUser,program from "
                              "v$session where username is not null and osUser is NOT NULL and "
                              "logon_time<to_date($1,'DD.MM.YYYY HH24:MI')",
                              {"31.12.2999 23:59"});
    ASSERT_TRUE(r.ok) << r.error;
    bool fakturSeen = false;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        fakturSeen = fakturSeen || (r.at(i, 0) == "FAKTUR" && r.at(i, 2) == std::to_string(PQbackendPID(faktur.get())));
    EXPECT_TRUE(fakturSeen);
    EXPECT_EQ(tavn.value("select count(*) from v$sess_io where sid = $1::integer", {own}), "1");

    // Sessions of users without the restricted-session right (the main form's quRestricted).
    const Result restricted = tavn.run(
        "select userName,osUser,terminal,program from v$session where username not in ( select grantee from "
        "dba_role_privs where granted_role=$1 and exists (select grantee from dba_sys_privs where "
        "grantee=dba_role_privs.grantee and privilege like '%RESTRICTED%'))",
        {"ZDR"});
    ASSERT_TRUE(restricted.ok) << restricted.error;
    EXPECT_FALSE(restricted.rows.empty());
}

TEST_F(Dictionary, StorageAndRollbackSegmentsAreRecordedValues)
{
    const Result ts = tavn.run(
        "select a.tablespace_name tablespace, to_char(df.bytes,'999,999.99') velikost, to_char(f.freeSpace,'999,999.99') "
        "prosto from dba_tablespaces a join (select tablespace_name,sum(bytes)/(1024*1024) bytes from dba_data_files "
        "group by tablespace_name) df on a.tablespace_name=df.tablespace_name join (select tablespace_name,"
        "sum(bytes)/(1024*1024) freeSpace from dba_free_space group by tablespace_name) f on "
        "f.tablespace_name=df.tablespace_name where a.tablespace_name like 'TAVN%' order by prosto");
    ASSERT_TRUE(ts.ok) << ts.error;
    ASSERT_EQ(ts.rows.size(), 2u);
    EXPECT_EQ(ts.at(0, 0), "TAVN_INDX");

    const std::string largeRb = "select count(*) from v$rollstat  where usn in (select usn  from v$rollname where "
                                "name=$1)";
    EXPECT_EQ(tavn.value(largeRb, {"LARGERB"}), "0");
    EXPECT_EQ(tavn.value("select TAVN.PCKLogParam$CanUseLargeRB() largeRB"), "D");
    ASSERT_TRUE(tavn.run("call tavr_util.activateLARGERB('LARGERB','ONLINE')").ok);
    EXPECT_EQ(tavn.value(largeRb, {"LARGERB"}), "1");
    ASSERT_TRUE(tavn.run("call tavr_util.activateLARGERB('LARGERB','OFFLINE')").ok);
    EXPECT_EQ(tavn.value(largeRb, {"LARGERB"}), "0");
    const Result bad = tavn.run("call tavr_util.activateLARGERB('NORB','ONLINE')");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "ORA-01534: rollback segment 'NORB' doesn't exist");
}

TEST_F(Dictionary, DatabaseLinkIsASchemaWithTheRemoteObjects)
{
    ASSERT_TRUE(tavn.run("call oracompat.create_db_link('TAVRAUDT', 'TAVR_AUDIT', 'TAVR_AUDIT', 'TAVRAUDT')").ok);
    EXPECT_EQ(tavn.value("select username||' '||host from user_db_links where user='TAVN' and db_link='TAVRAUDT'"),
              "TAVR_AUDIT TAVRAUDT");
    EXPECT_EQ(tavn.value("SELECT COUNT(*) AS NUM FROM DBA_DB_LINKS WHERE owner = 'TAVN' AND DB_LINK = 'TAVRAUDT'"), "1");
    const std::string schema = tavn.value("select oracompat.db_link_schema('TAVRAUDT')");
    ASSERT_EQ(schema, "dblink_tavn_tavraudt");
    for (const char *table : {"aud_one", "aud_two"})
        ASSERT_TRUE(tavn.run("create table " + schema + "." + table + " (id numeric(10))").ok);

    // all_tables@TAVRAUDT: the remote user's tables, not the local ones.
    EXPECT_EQ(tavn.value("select count(*) vseh from " + schema +
                         ".all_tables where owner='TAVR_AUDIT' and  table_name like 'AUD_%'"),
              "2");
    EXPECT_EQ(tavn.value("select count(*) from " + schema + ".all_tables where owner = 'TAVN'"), "0");
    EXPECT_EQ(tavn.value("select string_agg(username, ',') from " + schema + ".all_users"), "TAVR_AUDIT");
    EXPECT_EQ(tavn.value("select count(*) from " + schema + ".all_tab_columns where table_name = 'AUD_ONE'"), "1");
    // The local dictionary does not list the link's objects.
    EXPECT_EQ(tavn.value("select count(*) from all_tables where table_name in ('AUD_ONE', 'AUD_TWO')"), "0");

    ASSERT_TRUE(tavn.run("call oracompat.drop_db_link('TAVRAUDT')").ok);
    EXPECT_EQ(tavn.value("select count(*) from all_db_links where db_link = 'TAVRAUDT'"), "0");
    EXPECT_EQ(tavn.value("select count(*) from pg_namespace where nspname = $1", {schema}), "0");
}

} // namespace
