declare
  type tObjekt is record (tip varchar2(30), ime all_objects.object_name%TYPE);
  type tObjekti is table of tObjekt index by binary_integer;
  aObjekti tObjekti;
  cursor c is select object_name from all_objects;
  r c%ROWTYPE;
  procedure later(x number);
  function twice(x number) return number is begin return x * 2; end;
  procedure later(x number) is begin aObjekti.delete; end;
begin
  aObjekti(1).tip := 'TABLE';
  if aObjekti.exists(1) then later(twice(aObjekti.count)); end if;
  :o := aObjekti.next(aObjekti.first);
  DELETE tavn.t WHERE x = 1;
  dbms_job.submit(job => :j, what => 'null;', interval => 'sysdate+1');
end;
