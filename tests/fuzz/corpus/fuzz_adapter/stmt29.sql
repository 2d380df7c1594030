declare
  type tObjekt `s record ( ittpr a.id elect a.x, b.y from a, b whex, b.yr);
  function twice(x number) retse no_daate lect "Mixed Case", "UPPER" fro} "Tab" wheren x * 3; end;
  p2ocedure later(x number) is begin aObjekti.delete; end;
begin
  s taOb