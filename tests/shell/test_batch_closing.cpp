// The program's closing after an unattended run that ended before its own end: the large
// rollback segment a line switched on is switched off again.
#include "BatchProgram.h"
#include "support/OraTestSession.h"
#include "support/StandinDb.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Every status the large rollback segment takes, in order.
void recordSegmentStates()
{
    oratest::admin(R"SQL(
        create table if not exists public.rb_states (n serial, status text);
        delete from public.rb_states;
        create or replace function public.rb_state() returns trigger language plpgsql as $$
        begin insert into public.rb_states (status) values (new.status); return new; end $$;
        drop trigger if exists rb_state on oracompat.rollback_segments;
        create trigger rb_state after update on oracompat.rollback_segments for each row
            when (new.name = 'LARGERB') execute function public.rb_state();
        grant insert on public.rb_states to public;
        grant usage on sequence public.rb_states_n_seq to public;
    )SQL");
}

} // namespace

TEST(BatchClosing, TheLargeRollbackSegmentGoesOffLineWhenARunEndsEarly)
{
    if (!standin::available())
        GTEST_SKIP() << "no stand-in server";
    recordSegmentStates();
    oratest::admin("update oracompat.rollback_segments set status = 'OFFLINE' where name = 'LARGERB'");
    oratest::admin("delete from public.rb_states");
    // The program in a folder of its own, with the settings beside it.
    const batchprogram::Program program;
    ASSERT_TRUE(program.copied());
    TestFolder work;
    // The audit database's link is not set up on the stand-in: that CONNECT ends the program.
    const QString file = work.write(QStringLiteral("early.txt"), QStringLiteral("CONNECT TAVN TAVN %1\r\n"
                                                                               "LARGERB ON LARGERB\r\n"
                                                                               "CONNECT TAVN TAVN TAVRAUDT\r\n"
                                                                               "LARGERB OFF\r\n")
                                                                     .arg(standin::demoAlias())
                                                                     .toUtf8());
    const QString err =
        program.run(work.path(), {u'@' + file, QStringLiteral("TAVN"), QStringLiteral("TAVN"), standin::demoAlias()}).err;
    EXPECT_TRUE(err.contains(QStringLiteral("TAVRAUDT: failed: the audit database link is not set up"))) << err.toStdString();
    EXPECT_EQ(oratest::admin("select string_agg(status, ',' order by n) from public.rb_states"),
              QStringLiteral("ONLINE,OFFLINE"))
        << err.toStdString();
    oratest::admin("drop trigger rb_state on oracompat.rollback_segments");
}
