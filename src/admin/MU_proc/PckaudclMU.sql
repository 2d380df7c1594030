CREATE OR REPLACE PACKAGE TAVN.PCKAUDITSERVER IS
  -- The audit of an installation hosted with others: its version and the count of its users.
  FUNCTION VERZIJA RETURN VARCHAR2;
  FUNCTION STEVILO_UPORABNIKOV RETURN NUMBER;
END;
/
