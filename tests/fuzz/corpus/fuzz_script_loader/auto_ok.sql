create table w_auto (id number(10))
/
insert into w_auto values (1)
/
drop index w_no_such_index
/
insert into w_auto values (2)
/
