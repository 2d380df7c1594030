begin
  insert into s_loaded values (20, 'blok iz datoteke è');
end;
/
