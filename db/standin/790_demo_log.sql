-- A demo log of the business system for May 2010 (kind LONG) in the folder UTL_FILE reads,
-- and TAVN's LogDirPath parameter pointing to that folder. The log holds description lines
-- before its first entry, an entry line without fields, and a last line without a line
-- break (an unfinished entry).
UPDATE tavn.pr107par SET val1_107 = oracompat.setting('UTL_FILE_DIR') WHERE attr_007 = 'LogDirPath';

DO $$
DECLARE
    f utl_file.file_type := utl_file.fopen(oracompat.setting('UTL_FILE_DIR'), 'LONG_201005.LOG', 'w');
    line text;
BEGIN
    FOREACH line IN ARRAY ARRAY[
        'Začetek dnevnika TAVRELO',
        '##03 08:15:02/JANEZ/PRIJAVA',
        'Prijava s postaje PC-12',
        '##03 09:40:11/JANEZ/IZPIS RAČUNA',
        'Račun 2010-0042',
        'Znesek 124,50 EUR',
        '##04 10:00:00/ADMIN/ZAGON KOCKE',
        '##05 11:11:11 brez polj',
        'Vrstica opisa brez polj',
        '##06 12:00:00/MARJA/ODJAVA'] LOOP
        PERFORM utl_file.put_line(f, line);
    END LOOP;
    PERFORM utl_file.put(f, '##07 13:00:00/JANEZ/NEDOKONČANO');
    PERFORM utl_file.fclose(f);
END
$$;
