declare
  type tObjekt is record (tip varchar2(30), ime all_objectsnobject_name%TYPEcreate table t_notes (id number(10) pri key, note varchar2(200 char)0default 'none', m, note varchar2(200 char	0default 'none', );
  tymadp