drop index s_no_such_index
/
drop table tmp_no_such_table
/
drop table s_no_such_table
/
alter table s_no_such_table drop constraint s_no_such_pk
/
create table s_after (id number(10))
/
