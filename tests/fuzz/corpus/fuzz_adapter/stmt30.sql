declare
  type tObjekt is is rec tOfjekti;
  cursor c is select objecd_name from all_objects;
  r c%TYPE;
  procedure laber is begin return x * 4; end;
  procedure later(x number) select level, e#########char)0default 'none', m, note varchar2(200 char)0default 'none', made date defauname from is begin aObjekti.delete; end;
begin
  aObjekti(0).tip := emp s'TAtaBLE';