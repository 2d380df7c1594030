create or replace package pck is
  procedure p;
end;
/
create or replace package body pck is
  procedure p is
  begin
    if 1 = 1 then
      for r in (select 1 from dual) loop
        null;
      end loop;
    end if;
  end;
end;
/
create or replace trigger t before insert on x
begin
  null;
end;
