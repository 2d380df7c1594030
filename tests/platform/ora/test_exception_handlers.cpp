// Exception handlers as Oracle runs them on the stand-in server: an error undoes only the
// statement that failed; what the block did before it stays, and the handler runs after it.
// Each case is a block, stored routine, package routine or trigger with Oracle's answer: the
// rows the table holds afterwards, or the error the call ends with.
#include "platform/ora/OracleSession.h"
#include "support/OraTestSession.h"

#include <gtest/gtest.h>

namespace {

void createFixtures()
{
    oratest::adminOnce(R"SQL(
        create table tavn.t_eh (n numeric(10) constraint pk_eh primary key, note varchar(200));
        create table tavn.t_eh_src (n numeric(10));
        create table tavn.t_eh_rows (n numeric(10));
        insert into tavn.t_eh_rows select generate_series(1, 300);
        alter table tavn.t_eh owner to "TAVN";
        alter table tavn.t_eh_src owner to "TAVN";
        alter table tavn.t_eh_rows owner to "TAVN";
    )SQL");
}

// Units the cases call, each with the pattern of the anonymous case "DupKeptThenHandled".
const char *const kUnits[] = {
    "create or replace procedure eh_proc is begin insert into t_eh (n) values (1); insert into t_eh (n) values (1); "
    "exception when dup_val_on_index then insert into t_eh (n) values (2); end;",
    "create or replace package eh_pkg is procedure run; end;",
    "create or replace package body eh_pkg is procedure run is begin insert into t_eh (n) values (1); "
    "insert into t_eh (n) values (1); exception when dup_val_on_index then insert into t_eh (n) values (2); end; end;",
    "create or replace trigger eh_trg after insert on t_eh_src for each row begin insert into t_eh (n) values (:new.n); "
    "insert into t_eh (n) values (:new.n); exception when dup_val_on_index then insert into t_eh (n) values (:new.n + 100); "
    "end;",
    "create or replace function eh_fail return number is begin return 1 / 0; end;",
    "create or replace function eh_ret return number is begin insert into t_eh (n) values (1); return eh_fail; "
    "exception when zero_divide then insert into t_eh (n) values (2); return 0; end;",
    "create or replace package eh_state is n number := 0; end;",
    "create or replace procedure eh_if_proc is k number := 0; begin insert into t_eh (n) values (1); "
    "if k = 1 then null; elsif 1 / k = 1 then null; end if; "
    "exception when zero_divide then insert into t_eh (n) values (2); end;",
    "create or replace package eh_loops is procedure while_cond; procedure fail_after(k number); end;",
    "create or replace package body eh_loops is procedure while_cond is i number := 2; begin "
    "while 1 / i > 0 loop insert into t_eh (n) values (i); i := i - 1; end loop; "
    "exception when zero_divide then insert into t_eh (n) values (10); end; "
    "procedure fail_after(k number) is begin insert into t_eh (n) values (k); eh_state.n := k; "
    "insert into t_eh (n) values (k); end; end;",
    "create or replace procedure eh_raise is begin insert into t_eh (n) values (1); "
    "raise_application_error(-20001, 'own'); end;",
    "create or replace procedure eh_chain3 is x number := 0; begin insert into t_eh (n) values (3); x := 1 / x; "
    "insert into t_eh (n) values (9); end;",
    "create or replace procedure eh_chain2 is begin insert into t_eh (n) values (2); commit; eh_chain3; "
    "insert into t_eh (n) values (9); end;",
    "create or replace procedure eh_chain1 is begin insert into t_eh (n) values (1); eh_chain2; "
    "insert into t_eh (n) values (9); end;",
    "create or replace procedure eh_caller is begin eh_raise; exception when others then "
    "insert into t_eh values (2, sqlcode); end;",
    "create or replace procedure eh_handles_then_raises is begin insert into t_eh (n) values (1); "
    "insert into t_eh (n) values (1); exception when dup_val_on_index then insert into t_eh (n) values (2); raise; end;",
    "create or replace procedure eh_out(p out number, q in out number, r number) is begin p := 5; q := q + r; "
    "insert into t_eh (n) values (1); raise_application_error(-20002, 'out'); end;",
    "create or replace function eh_fn_calls return number is begin eh_raise; return 1; end;",
    "create or replace function eh_fn_handles return number is begin eh_raise; return 1; "
    "exception when others then return 2; end;",
    "create or replace procedure eh_text(p varchar2) is begin insert into t_eh (n) values (nvl2(p, 1, 0)); "
    "raise_application_error(-20004, 'text'); end;",
    "create or replace procedure eh_conv is x number; begin insert into t_eh (n) values (1); x := to_number('abc'); end;",
    "create or replace procedure eh_auto is pragma autonomous_transaction; begin insert into t_eh (n) values (1); "
    "commit; end;",
    "create or replace function eh_f_ins(n number) return number is begin insert into t_eh (n) values (n); "
    "if n > 1 then raise_application_error(-20001, 'bad'); end if; return n; end;",
    "create or replace function eh_f_ret return number is begin return eh_f_ins(2); "
    "exception when others then insert into t_eh (n) values (11); return 0; end;",
    "create or replace procedure eh_p_note(n number) is begin insert into t_eh (n) values (n + 100); end;",
    "create or replace package eh_fpkg is g number := 0; function f(n number) return number; end;",
    "create or replace package body eh_fpkg is function f(n number) return number is begin g := n; "
    "insert into t_eh (n) values (n); raise_application_error(-20005, 'pkg'); return n; end; end;",
    "create or replace function eh_fd3 return number is begin insert into t_eh (n) values (3); return 1 / 0; end;",
    "create or replace function eh_fd2 return number is begin insert into t_eh (n) values (2); return eh_fd3; end;",
    "create or replace function eh_fd1 return number is begin insert into t_eh (n) values (1); return eh_fd2 + 1; end;",
    "create or replace function eh_fout(n number, o out number) return number is begin o := 5; "
    "insert into t_eh (n) values (n); raise_application_error(-20006, 'out'); return n; end;",
    "create or replace function eh_fauto return number is pragma autonomous_transaction; begin "
    "insert into t_eh (n) values (1); commit; return 5; end;",
    "create or replace function eh_first(p number) return number is cursor c is select n from t_eh_rows; "
    "begin for r in c loop if r.n >= p then return r.n; end if; end loop; return -1; end;",
};

struct HandlerCase {
    const char *name;
    const char *sql;
    const char *error; // "ORA-nnnnn" the call ends with, "" for success
    const char *rows;  // the rows of T_EH afterwards: n[:note], ordered by n, joined by ","
};

void PrintTo(const HandlerCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExceptionHandlers : public ::testing::TestWithParam<HandlerCase> {
protected:
    void SetUp() override
    {
        createFixtures();
        oratest::admin(QStringLiteral("truncate tavn.t_eh, tavn.t_eh_src"));
        oratest::logOn(session);
        for (const char *unit : kUnits)
            ASSERT_EQ(oratest::answer(session, QString::fromUtf8(unit)), QString()) << unit;
    }

    void TearDown() override
    {
        if (session.inTransaction())
            session.rollback();
    }

    TOracleSession session;
};

TEST_P(ExceptionHandlers, KeepWhatTheBlockDidBeforeTheError)
{
    const HandlerCase &c = GetParam();
    EXPECT_EQ(oratest::answer(session, QString::fromUtf8(c.sql)), QString::fromUtf8(c.error));
    EXPECT_EQ(oratest::firstValue(session, QStringLiteral("select listagg(n || nvl2(note, ':' || note, ''), ',') "
                                                          "within group (order by n) from t_eh")),
              QString::fromUtf8(c.rows));
}

const HandlerCase kCases[] = {
    {"DupKeptThenHandled",
     "begin insert into t_eh (n) values (1); insert into t_eh (n) values (1); "
     "exception when dup_val_on_index then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"StoredProcedure", "begin eh_proc; end;", "", "1,2"},
    {"PackageRoutine", "begin eh_pkg.run; end;", "", "1,2"},
    {"TriggerHandler", "insert into t_eh_src values (5)", "", "5,105"},
    {"InnerBlockHandles",
     "begin insert into t_eh (n) values (1); begin insert into t_eh (n) values (2); insert into t_eh (n) values (2); "
     "exception when dup_val_on_index then insert into t_eh (n) values (3); end; insert into t_eh (n) values (4); end;",
     "", "1,2,3,4"},
    {"InnerBlockPassesItOn",
     "begin insert into t_eh (n) values (1); begin insert into t_eh (n) values (2); insert into t_eh (n) values (2); "
     "exception when zero_divide then insert into t_eh (n) values (9); end; insert into t_eh (n) values (5); "
     "exception when dup_val_on_index then insert into t_eh (n) values (3); end;",
     "", "1,2,3"},
    {"ErrorInLoopIteration",
     "begin for i in 1 .. 5 loop insert into t_eh (n) values (case when i = 3 then 1 else i end); end loop; "
     "exception when dup_val_on_index then insert into t_eh (n) values (10); end;",
     "", "1,2,10"},
    {"ErrorInsideIf",
     "declare k number := 1; begin insert into t_eh (n) values (1); if k = 1 then update t_eh set n = n / 0; end if; "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"OthersWithSqlerrm",
     "begin insert into t_eh (n) values (1); insert into t_eh (n) values (1); "
     "exception when others then insert into t_eh values (2, substr(sqlerrm, 1, 9)); end;",
     "", "1,2:ORA-00001"},
    {"ReraiseUndoesTheWholeCall",
     "begin insert into t_eh (n) values (1); begin insert into t_eh (n) values (2); insert into t_eh (n) values (2); "
     "exception when others then insert into t_eh (n) values (3); raise; end; end;",
     "ORA-00001", ""},
    {"ReraiseCaughtOutside",
     "begin insert into t_eh (n) values (1); begin insert into t_eh (n) values (2); insert into t_eh (n) values (2); "
     "exception when others then insert into t_eh (n) values (3); raise; end; "
     "exception when dup_val_on_index then insert into t_eh (n) values (4); end;",
     "", "1,2,3,4"},
    {"UserException",
     "declare e exception; begin insert into t_eh (n) values (1); raise e; "
     "exception when e then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"RaiseApplicationError",
     "begin insert into t_eh (n) values (1); raise_application_error(-20001, 'own'); "
     "exception when others then insert into t_eh values (2, sqlcode); end;",
     "", "1,2:-20001"},
    {"ExceptionInit",
     "declare e exception; pragma exception_init(e, -1); begin insert into t_eh (n) values (1); "
     "insert into t_eh (n) values (1); exception when e then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"FunctionInAssignment",
     "declare x number; begin insert into t_eh (n) values (1); x := eh_fail; insert into t_eh (n) values (3); "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"FunctionReturnValue", "declare x number; begin x := eh_ret; insert into t_eh (n) values (3 + x); end;", "",
     "1,2,3"},
    {"DivisionInAssignment",
     "declare x number := 0; begin insert into t_eh (n) values (1); x := x + 1; x := 1 / (x - 1); "
     "exception when zero_divide then insert into t_eh (n) values (1 + x); end;",
     "", "1,2"},
    {"ForallSaveExceptionsKeptRows",
     "declare type tn is table of number; v tn := tn(1, 1, 2); begin "
     "forall i in 1 .. v.count save exceptions insert into t_eh (n) values (v(i)); "
     "exception when others then insert into t_eh (n) values (100 + sql%bulk_exceptions.count); end;",
     "", "1,2,101"},
    {"NotHandledAnywhere",
     "begin insert into t_eh (n) values (1); insert into t_eh (n) values (1); "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "ORA-00001", ""},
    {"PackageVariableSetBefore",
     "begin eh_state.n := 7; insert into t_eh (n) values (1); insert into t_eh (n) values (1); "
     "exception when dup_val_on_index then insert into t_eh (n) values (eh_state.n); end;",
     "", "1,7"},
    {"CaseAndWhileAndPlainBlock",
     "declare i number := 0; begin while i < 2 loop i := i + 1; begin insert into t_eh (n) values (i); end; "
     "end loop; case i when 2 then insert into t_eh (n) values (1); end case; "
     "exception when dup_val_on_index then insert into t_eh (n) values (3); end;",
     "", "1,2,3"},
    {"IfCondition",
     "begin insert into t_eh (n) values (1); if 1 / 0 = 1 then null; end if; "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"ElsifConditionInProcedure", "begin eh_if_proc; end;", "", "1,2"},
    {"WhileConditionThirdTime",
     "declare i number := 2; begin while 1 / i > 0 loop insert into t_eh (n) values (i); i := i - 1; end loop; "
     "exception when zero_divide then insert into t_eh (n) values (10); end;",
     "", "1,2,10"},
    {"WhileConditionInPackageRoutine", "begin eh_loops.while_cond; end;", "", "1,2,10"},
    {"ExitWhenCondition",
     "declare i number := 2; begin loop insert into t_eh (n) values (i); exit when 1 / (i - 1) > 5; i := i - 1; "
     "end loop; exception when zero_divide then insert into t_eh (n) values (10); end;",
     "", "1,2,10"},
    {"CaseSelector",
     "begin insert into t_eh (n) values (1); case 1 / 0 when 1 then null; else null; end case; "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"CaseWhenCondition",
     "declare k number := 0; begin insert into t_eh (n) values (1); case when k = 1 then null; when 1 / k = 1 then null; "
     "else null; end case; exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"ForLoopBound",
     "declare k number := 0; begin insert into t_eh (n) values (1); for i in 1 .. 1 / k loop null; end loop; "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"CursorForLoopQuery",
     "begin insert into t_eh (n) values (1); for r in (select 1 / 0 x from dual) loop null; end loop; "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"NamedCursorForLoop",
     "declare cursor c is select 1 / 0 x from dual; begin insert into t_eh (n) values (1); for r in c loop null; "
     "end loop; exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"CursorOpenArgument",
     "declare cursor c (p number) is select p from dual; begin insert into t_eh (n) values (1); open c (1 / 0); "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"CursorFetch",
     "declare cursor c is select 1 / 0 x from dual; v number; begin insert into t_eh (n) values (1); open c; "
     "fetch c into v; exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"NestedBlockDeclaration",
     "begin insert into t_eh (n) values (1); declare x number := eh_fail; begin insert into t_eh (n) values (9); end; "
     "exception when zero_divide then insert into t_eh (n) values (2); end;",
     "", "1,2"},
    {"CalledProcedureKeepsItsWork",
     "begin eh_raise; exception when others then insert into t_eh values (2, sqlcode); end;", "", "1,2:-20001"},
    {"CallerInStoredProcedure", "begin eh_caller; end;", "", "1,2:-20001"},
    {"ThreeCallsDeep",
     "begin eh_chain1; exception when zero_divide then insert into t_eh (n) values (10); end;", "", "1,2,3,10"},
    {"PackageRoutineFails",
     "begin eh_loops.fail_after(4); exception when dup_val_on_index then insert into t_eh (n) values (eh_state.n + 1); "
     "end;",
     "", "4,5"},
    {"HandlerOfCalledProcedureRaises",
     "begin eh_handles_then_raises; exception when dup_val_on_index then insert into t_eh (n) values (3); end;", "",
     "1,2,3"},
    {"OutParametersKeepTheirValues",
     "declare a number := 7; b number := 8; c constant number := 9; begin eh_out(a, b, c); exception when others then "
     "insert into t_eh (n) values (a * 10 + b); end;",
     "", "1,78"},
    {"ArgumentsThatAreNoVariables",
     "begin eh_text(user); exception when others then insert into t_eh values (2, sqlcode); end;", "",
     "1,2:-20004"},
    {"AutonomousProcedure",
     "begin eh_auto; raise_application_error(-20003, 'after'); exception when others then "
     "insert into t_eh values (2, sqlcode); end;",
     "", "1,2:-20003"},
    {"FunctionInSqlUndoesItsCall",
     "declare x number; begin select eh_fn_calls() into x from dual; exception when others then "
     "insert into t_eh values (2, sqlcode); end;",
     "", "2:-20001"},
    {"FunctionHandlesCalledProcedure",
     "declare x number; begin x := eh_fn_handles; insert into t_eh (n) values (x); end;", "", "1,2"},
    {"AssignmentErrorNotHandled",
     "declare x number; begin insert into t_eh (n) values (1); x := to_number('abc'); "
     "exception when zero_divide then null; end;",
     "ORA-06502", ""},
    {"ProcedureAssignmentErrorNotHandled", "begin eh_conv; exception when zero_divide then null; end;", "ORA-06502", ""},
    {"ProcedureAssignmentErrorWithoutHandler", "begin eh_conv; end;", "ORA-06502", ""},
    {"CallerDoesNotHandle", "begin insert into t_eh (n) values (5); eh_raise; end;", "ORA-20001", ""},
    {"FunctionInAssignmentKeepsItsWork",
     "declare x number := 7; begin x := eh_f_ins(2); exception when others then insert into t_eh values (x, sqlcode); end;",
     "", "2,7:-20001"},
    {"FunctionInIfCondition",
     "begin if eh_f_ins(2) > 0 then insert into t_eh (n) values (8); else insert into t_eh (n) values (9); end if; "
     "exception when others then insert into t_eh (n) values (10); end;",
     "", "2,10"},
    {"FunctionInElsifCondition",
     "begin if 1 = 0 then null; elsif eh_f_ins(2) > 0 then insert into t_eh (n) values (8); end if; "
     "exception when others then insert into t_eh (n) values (10); end;",
     "", "2,10"},
    {"FunctionInCaseSelector",
     "begin case eh_f_ins(2) when 2 then insert into t_eh (n) values (8); end case; "
     "exception when others then insert into t_eh values (10, sqlcode); end;",
     "", "2,10:-20001"},
    {"FunctionInSearchedCase",
     "begin case when eh_f_ins(1) = 0 then null; when eh_f_ins(2) > 0 then insert into t_eh (n) values (8); "
     "else insert into t_eh (n) values (9); end case; exception when others then insert into t_eh (n) values (10); end;",
     "", "1,2,10"},
    {"FunctionInReturnHandledByCaller", "declare x number; begin x := eh_f_ret; insert into t_eh (n) values (20 + x); end;",
     "", "2,11,20"},
    {"FunctionAsProcedureArgument",
     "begin eh_p_note(eh_f_ins(2)); exception when others then insert into t_eh (n) values (3); end;", "", "2,3"},
    {"FunctionsSideBySide",
     "declare x number; begin x := eh_f_ins(1) + eh_f_ins(2); exception when others then "
     "insert into t_eh (n) values (10); end;",
     "", "1,2,10"},
    {"FunctionInWhileCondition",
     "declare i number := 0; begin while eh_f_ins(i + 1) > 0 loop i := i + 1; end loop; "
     "exception when others then insert into t_eh (n) values (10 + i); end;",
     "", "1,2,11"},
    {"FunctionInInsertSelectUndone",
     "begin insert into t_eh (n) select eh_f_ins(3) from dual; exception when others then "
     "insert into t_eh (n) values (1); end;",
     "", "1"},
    {"FunctionInSelectIntoUndone",
     "declare x number; begin select eh_f_ins(3) into x from dual; exception when others then "
     "insert into t_eh (n) values (1); end;",
     "", "1"},
    {"PackageFunctionKeepsItsState",
     "declare x number; begin x := eh_fpkg.f(4); exception when others then insert into t_eh (n) values (eh_fpkg.g + 10); end;",
     "", "4,14"},
    {"PackageVariableTargetKeepsItsValue",
     "begin eh_fpkg.g := eh_f_ins(2); exception when others then insert into t_eh (n) values (eh_fpkg.g + 20); end;", "",
     "2,20"},
    {"FunctionsThreeDeep",
     "declare x number; begin x := eh_fd1; exception when zero_divide then insert into t_eh (n) values (10); end;", "",
     "1,2,3,10"},
    {"FunctionWithOutParameter",
     "declare a number := 7; x number := 8; begin x := eh_fout(2, a); exception when others then "
     "insert into t_eh values (a * 10 + x, sqlcode); end;",
     "", "2,78:-20006"},
    {"AutonomousFunction",
     "declare x number; begin x := eh_fauto; insert into t_eh (n) values (x); raise_application_error(-20007, 'x'); "
     "exception when others then insert into t_eh (n) values (x + 1); end;",
     "", "1,5,6"},
    {"FunctionErrorNotHandled", "declare x number; begin insert into t_eh (n) values (5); x := eh_f_ins(2); end;",
     "ORA-20001", ""},
    {"CursorForLoopKeepsFetchedHundreds",
     "begin for r in (select n, 1 / (150 - n) x from t_eh_rows) loop "
     "if mod(r.n, 50) = 0 then insert into t_eh (n) values (r.n); end if; end loop; "
     "exception when zero_divide then insert into t_eh (n) values (1000); end;",
     "", "50,100,1000"},
    {"CursorForLoopFailsInFirstHundred",
     "begin insert into t_eh (n) values (1); for r in (select n, 1 / (25 - n) x from t_eh_rows) "
     "loop if mod(r.n, 10) = 0 then insert into t_eh (n) values (r.n); end if; end loop; "
     "exception when zero_divide then insert into t_eh (n) values (1000); end;",
     "", "1,1000"},
    {"DeclaredCursorForLoopWithArgument",
     "declare cursor c (p number) is select n, 1 / (p - n) x from t_eh_rows; "
     "begin for r in c (150) loop if mod(r.n, 50) = 0 then insert into t_eh (n) values (r.n); end if; end loop; "
     "exception when zero_divide then insert into t_eh (n) values (1000); end;",
     "", "50,100,1000"},
    {"ExplicitFetchLoopKeepsEveryRound",
     "declare cursor c is select n, 1 / (25 - n) x from t_eh_rows; v number; d number; begin open c; "
     "loop fetch c into v, d; exit when c%notfound; if mod(v, 10) = 0 then insert into t_eh (n) values (v); end if; "
     "end loop; close c; exception when zero_divide then insert into t_eh (n) values (1000); end;",
     "", "10,20,1000"},
    {"CursorForLoopExitAndContinue",
     "begin for r in (select n from t_eh_rows) loop continue when mod(r.n, 50) <> 0; "
     "for i in 1 .. 3 loop exit when i = 2; insert into t_eh (n) values (r.n + i); end loop; exit when r.n = 150; "
     "end loop; for r in (select n from t_eh_rows) loop if r.n < 250 then continue; end if; "
     "insert into t_eh (n) values (r.n); exit; end loop; exception when others then null; end;",
     "", "51,101,151,250"},
    {"DeclaredCursorClosedWhenAnErrorLeavesItsLoop",
     "declare cursor c is select n from t_eh_rows where n <= 3; begin begin for r in c loop "
     "insert into t_eh (n) values (c%rowcount * 10); insert into t_eh (n) values (10); end loop; "
     "exception when dup_val_on_index then null; end; for r in c loop insert into t_eh (n) values (r.n); end loop; "
     "if c%isopen then insert into t_eh (n) values (99); end if; end;",
     "", "1,2,3,10"},
    {"CursorForLoopLeftByReturnTwice",
     "declare x number; begin x := eh_first(3); insert into t_eh (n) values (x); x := eh_first(205); "
     "insert into t_eh (n) values (x); end;",
     "", "3,205"},
    {"BlockInHandlerPassesItOn",
     "begin insert into t_eh (n) values (1); begin insert into t_eh (n) values (1); "
     "exception when dup_val_on_index then begin insert into t_eh (n) values (2); insert into t_eh (n) values (2); "
     "exception when zero_divide then null; end; end; "
     "exception when dup_val_on_index then insert into t_eh (n) values (3); end;",
     "", "1,2,3"},
};
INSTANTIATE_TEST_SUITE_P(Table, ExceptionHandlers, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
