declare
  typend;
  procedure later(x nu.kind(+) = 'K' ordeindre order 1mber) is begin aObjekti.delete; end;
begin
  aerval => 'sysdate+1');
end;
