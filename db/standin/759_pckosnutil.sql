-- TAVR_SHOWLOG of the business system's utility package TAVN.PCKOSNUTIL (its GETPOT comes with
-- the business objects of an owner): it hands out the log file of one month piece by piece.
--
-- TAVR_SHOWLOG(year, month, kind, filter, duration) reads the file <kind>_<yyyy><mm>.LOG in the
-- folder of PR107PAR's LogDirPath (the default folder when there is none). Each call returns the
-- next piece of whole lines with CR LF line breaks, then "END"; "NOK" when the file is missing
-- or not in a folder UTL_FILE may read. The position in the file is kept in a setting of the
-- session and starts again after "END" or "NOK", or when another file is asked for. The filter
-- and the duration are the business system's: this stand-in hands out the whole file.
-- Created idempotently; the reading runs with the rights of the stand-in's administrator, who
-- may read the server's files.

CREATE OR REPLACE FUNCTION oracompat.tavn_showlog_piece(p_leto text, p_mesec text, p_tip text, p_flt text,
                                                         p_cas numeric) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = oracompat, oracle, pg_catalog AS $$
DECLARE
    piece_bytes constant integer := 16000;
    folder text;
    path text;
    state text := coalesce(current_setting('tavn.pckosnutil_showlog', true), '');
    pos bigint := 0;
    chunk bytea;
    keep integer;
    piece text;
BEGIN
    SELECT rtrim(p.val1_107, '/') INTO folder
      FROM tavn.pr107par p WHERE p.attr_007 = 'LogDirPath' ORDER BY p.sifra107 LIMIT 1;
    folder := coalesce(folder, tavn."pckosnutil$getpot"());
    path := folder || '/' || upper(coalesce(p_tip, '')) || '_' || coalesce(p_leto, '')
            || lpad(coalesce(p_mesec, ''), 2, '0') || '.LOG';
    IF NOT EXISTS (SELECT 1 FROM utl_file.utl_file_dir d WHERE rtrim(d.dir, '/') = folder)
       OR p_tip ~ '[/\\]' THEN
        PERFORM set_config('tavn.pckosnutil_showlog', '', false);
        RETURN 'NOK';
    END IF;
    IF split_part(state, '|', 1) = path THEN
        pos := split_part(state, '|', 2)::bigint;
    END IF;
    chunk := pg_read_binary_file(path, pos, piece_bytes, true);
    IF chunk IS NULL THEN
        PERFORM set_config('tavn.pckosnutil_showlog', '', false);
        RETURN 'NOK';
    END IF;
    keep := length(chunk);
    IF keep = 0 THEN
        PERFORM set_config('tavn.pckosnutil_showlog', '', false);
        RETURN 'END';
    END IF;
    IF keep = piece_bytes THEN
        -- whole lines only; a line longer than a piece is cut before a character's first byte
        WHILE keep > 0 AND get_byte(chunk, keep - 1) <> 10 LOOP
            keep := keep - 1;
        END LOOP;
        IF keep = 0 THEN
            keep := piece_bytes - 1;
            WHILE keep > 1 AND get_byte(chunk, keep) BETWEEN 128 AND 191 LOOP
                keep := keep - 1;
            END LOOP;
        END IF;
        chunk := substring(chunk FROM 1 FOR keep);
    END IF;
    PERFORM set_config('tavn.pckosnutil_showlog', path || '|' || (pos + keep), false);
    BEGIN
        piece := convert_from(chunk, 'UTF8');
    EXCEPTION WHEN character_not_in_repertoire OR untranslatable_character THEN
        piece := convert_from(chunk, 'WIN1250');
    END;
    RETURN regexp_replace(piece, '\r?\n', E'\r\n', 'g');
END
$$;

REVOKE ALL ON FUNCTION oracompat.tavn_showlog_piece(text, text, text, text, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION oracompat.tavn_showlog_piece(text, text, text, text, numeric) TO "TAVN";

-- The package member itself belongs to TAVN, as every member of its packages does, so that
-- TAVN grants it on.
CREATE OR REPLACE FUNCTION tavn."pckosnutil$tavr_showlog"(p_leto text, p_mesec text, p_tip text, p_flt text,
                                                         p_cas numeric) RETURNS text
LANGUAGE sql SECURITY DEFINER AS $$ SELECT oracompat.tavn_showlog_piece(p_leto, p_mesec, p_tip, p_flt, p_cas) $$;
ALTER FUNCTION tavn."pckosnutil$tavr_showlog"(text, text, text, text, numeric) OWNER TO "TAVN";
GRANT EXECUTE ON FUNCTION tavn."pckosnutil$tavr_showlog"(text, text, text, text, numeric) TO PUBLIC;
