// The stand-in server's job queue process.
//
//   tavr_jobrunner ADMIN-CONNINFO [SKIPPED-DATABASE...]
//
// ADMIN-CONNINFO reaches the cluster as its administrator (a libpq connection string
// without a database name); the named databases are never served (the template that the
// others are cloned from must stay free of sessions). Messages go to standard error.
#include "JobRunner.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavr_jobrunner ADMIN-CONNINFO [SKIPPED-DATABASE...]\n");
        return 2;
    }
    QSet<QByteArray> skipped;
    for (int i = 2; i < argc; ++i)
        skipped.insert(QByteArray(argv[i]));
    jobrunner::JobRunner runner(QByteArray(argv[1]), skipped);
    return runner.run() ? 0 : 1;
}
