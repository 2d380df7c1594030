#S
select * from :?
#I
insert into x values (:?)
/Count rows
select count(*) from :?;
/Plain
begin null; end;
