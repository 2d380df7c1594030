declare d date; n number; c sys_refcursor; begin execute immediate 'select sysdate from dual where ' || 'rownum = 1' into d; execute immediate s using 5 returning into n; open c for v using 1; end;
