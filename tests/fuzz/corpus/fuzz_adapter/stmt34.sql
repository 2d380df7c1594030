insert into x7 (a) values (:x) returning a into :y
