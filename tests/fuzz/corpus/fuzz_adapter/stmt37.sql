insert into t (a, b) values (:a, nvl(:a, 0))
