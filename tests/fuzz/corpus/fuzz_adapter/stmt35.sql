update t set a = a + :d where b = :d returning a, b into :r1, :r2
