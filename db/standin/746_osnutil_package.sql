-- PCKOSNUTIL of an installation's main user: GETPOT gives the server folder of the business
-- system that UTL_FILE reads and writes (the stand-in's UTL_FILE folder).
CREATE OR REPLACE PROCEDURE oracompat.create_osnutil_objects(p_owner text)
LANGUAGE plpgsql AS $$
DECLARE
    s text := lower(p_owner);
BEGIN
    EXECUTE format($f$
        CREATE OR REPLACE FUNCTION %I."pckosnutil$getpot"() RETURNS text
        LANGUAGE sql STABLE AS $b$ SELECT oracompat.setting('UTL_FILE_DIR') $b$ $f$, s);
    EXECUTE format('ALTER FUNCTION %I."pckosnutil$getpot"() OWNER TO %I', s, p_owner);
    EXECUTE format('GRANT EXECUTE ON FUNCTION %I."pckosnutil$getpot"() TO PUBLIC', s);
    CALL oracompat.record_unit_source(p_owner, 'PCKOSNUTIL', 'PACKAGE', CASE WHEN s = 'tavn' THEN $src$package pckosnutil is
  function getpot return varchar2;
  function tavr_showlog(p_leto in varchar2, p_mesec in varchar2, p_tip in varchar2, p_flt in varchar2,
                        p_cas in number) return varchar2;
end pckosnutil;$src$ ELSE $src$package pckosnutil is
  function getpot return varchar2;
end pckosnutil;$src$ END);
    CALL oracompat.record_unit_source(p_owner, 'PCKOSNUTIL', 'PACKAGE BODY', CASE WHEN s = 'tavn' THEN $src$package body pckosnutil is
  g_file varchar2(400);
  g_pos  number := 0;

  function getpot return varchar2 is
    v_dir varchar2(400);
  begin
    select value into v_dir from v$parameter where name = 'utl_file_dir';
    return v_dir;
  end getpot;

  -- the next piece of whole lines of the log file <kind>_<yyyy><mm>.LOG, then 'END';
  -- 'NOK' when the file cannot be read
  function tavr_showlog(p_leto in varchar2, p_mesec in varchar2, p_tip in varchar2, p_flt in varchar2,
                        p_cas in number) return varchar2 is
    v_name  varchar2(400) := upper(p_tip) || '_' || p_leto || lpad(p_mesec, 2, '0') || '.LOG';
    v_file  utl_file.file_type;
    v_line  varchar2(32767);
    v_piece varchar2(32767);
    v_line_no number := 0;
  begin
    if g_file is null or g_file <> v_name then
      g_file := v_name;
      g_pos := 0;
    end if;
    v_file := utl_file.fopen(getpot, v_name, 'r', 32767);
    loop
      begin
        utl_file.get_line(v_file, v_line);
      exception
        when no_data_found then
          exit;
      end;
      v_line_no := v_line_no + 1;
      if v_line_no > g_pos then
        exit when length(v_piece) + length(v_line) + 2 > 16000;
        v_piece := v_piece || v_line || chr(13) || chr(10);
        g_pos := v_line_no;
      end if;
    end loop;
    utl_file.fclose(v_file);
    if v_piece is null then
      g_file := null;
      return 'END';
    end if;
    return v_piece;
  exception
    when others then
      g_file := null;
      return 'NOK';
  end tavr_showlog;
end pckosnutil;$src$ ELSE $src$package body pckosnutil is
  function getpot return varchar2 is
    v_dir varchar2(400);
  begin
    select value into v_dir from v$parameter where name = 'utl_file_dir';
    return v_dir;
  end getpot;
end pckosnutil;$src$ END);
END
$$;
