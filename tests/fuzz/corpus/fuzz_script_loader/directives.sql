-- Every directive of the script language; rows are checked by the tests.
#DECLARE VAR_USER "ABC"
/
#DECLARE X "zzz"
/
#declare VAR_SELF "a:VAR_SELF:b"
/
create table s_loaded (id number(10) primary key, note varchar2(60))
/
#IF select 1 from dual#ENDIF
insert into s_loaded values (1, 'if holds')
/
#IF2 select count(*) rezultat from all_tables where table_name='NO_SUCH_TABLE'#ENDIF
insert into s_loaded values (2, 'count is zero')
/
insert into s_loaded values (3, 'second of the failed range')
/
#IF2 select count(*) rezultat from dual#ENDIF
insert into s_loaded values (4, 'count is one')
/
insert into s_loaded values (5, 'second of the held range')
/
#IFNOT select * from no_such_table#ENDIF
insert into s_loaded values (6, 'ifnot of a missing table')
/
#if select * from no_such_table#ENDIF
insert into s_loaded values (7, 'if of a missing table')
/
insert into s_loaded values (8, ':VAR_USER:')
/
insert into s_loaded values (9, ':X: stays')
/
insert into s_loaded values (10, ':VAR_SELF:')
/
END
/
#PL/SQL# @DIR@/block.sql
/
#PL/SQL# @DIR@/plain.sql
/
COMMIT
/* a comment line ends a statement too
insert into s_loaded values (11, 'after the last slash')
