-- Oracle compares and computes a text with a number by converting the text to a number
-- ('4' + 1 is 5, '04' = 4 holds); a text that is no number fails with ORA-01722, which the
-- driver reads from PostgreSQL's invalid_text_representation. Blanks around the number are
-- allowed and an empty text is NULL, as in Oracle.
CREATE OR REPLACE FUNCTION oracompat.text_number(t text) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.btrim(t), '')::numeric $$;
GRANT EXECUTE ON FUNCTION oracompat.text_number(text) TO PUBLIC;

DO $$
DECLARE
    op text;
    fn text;
    result_type text;
BEGIN
    FOR op, fn, result_type IN VALUES ('+', 'add', 'numeric'), ('-', 'sub', 'numeric'), ('*', 'mul', 'numeric'),
                                      ('/', 'div', 'numeric'), ('=', 'eq', 'boolean'), ('<>', 'ne', 'boolean'),
                                      ('<', 'lt', 'boolean'), ('>', 'gt', 'boolean'), ('<=', 'le', 'boolean'),
                                      ('>=', 'ge', 'boolean') LOOP
        EXECUTE format('CREATE OR REPLACE FUNCTION oracompat.text_number_%s(a text, b numeric) RETURNS %s '
                       'LANGUAGE sql IMMUTABLE AS %L', fn, result_type,
                       format('SELECT oracompat.text_number(a) %s b', op));
        EXECUTE format('CREATE OR REPLACE FUNCTION oracompat.number_text_%s(a numeric, b text) RETURNS %s '
                       'LANGUAGE sql IMMUTABLE AS %L', fn, result_type,
                       format('SELECT a %s oracompat.text_number(b)', op));
        EXECUTE format('DROP OPERATOR IF EXISTS oracompat.%s (text, numeric)', op);
        EXECUTE format('CREATE OPERATOR oracompat.%s (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oracompat.text_number_%s)',
                       op, fn);
        EXECUTE format('DROP OPERATOR IF EXISTS oracompat.%s (numeric, text)', op);
        EXECUTE format('CREATE OPERATOR oracompat.%s (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oracompat.number_text_%s)',
                       op, fn);
        EXECUTE format('GRANT EXECUTE ON FUNCTION oracompat.text_number_%s(text, numeric), '
                       'oracompat.number_text_%s(numeric, text) TO PUBLIC', fn, fn);
    END LOOP;
END
$$;
