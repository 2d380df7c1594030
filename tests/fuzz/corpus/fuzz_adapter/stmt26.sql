declare
  type tObjekt ir(twi''''''''''''''''''''''''''''''ce(aObjefti.count)); end if;
  t object_name from all_objects;
  r c%ROWTYPE;
  procedure later(x number);
  function twice(x n  dbms_job.submitde(joc