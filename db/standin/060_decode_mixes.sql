-- DECODE of a NUMBER against integer literals (decode(id, 0, 'a', 'b')): orafce's DECODE
-- wants the expression and the search values of one type. These take the mix, with text
-- or number results, up to two search values and a default. As Oracle's, NULL finds NULL.
DO $$
DECLARE
    result_type text;
    pairs integer;
    with_default boolean;
    args text;
    body text;
BEGIN
    FOREACH result_type IN ARRAY ARRAY['text', 'numeric'] LOOP
        FOR pairs IN 1..2 LOOP
            FOREACH with_default IN ARRAY ARRAY[false, true] LOOP
                args := 'expr numeric';
                body := 'SELECT CASE';
                FOR i IN 1..pairs LOOP
                    args := args || format(', search%s integer, result%s %s', i, i, result_type);
                    body := body || format(' WHEN expr IS NOT DISTINCT FROM search%s THEN result%s', i, i);
                END LOOP;
                IF with_default THEN
                    args := args || format(', otherwise %s', result_type);
                    body := body || ' ELSE otherwise';
                END IF;
                EXECUTE format('CREATE OR REPLACE FUNCTION oracompat.decode(%s) RETURNS %s LANGUAGE sql IMMUTABLE AS %L',
                               args, result_type, body || ' END');
            END LOOP;
        END LOOP;
    END LOOP;
END
$$;
