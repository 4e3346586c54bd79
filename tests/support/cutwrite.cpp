#include "cutwrite.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

#include "killpoint.h"
#include "testdb.h"

bool cutWrite(const QString& file, CutAt at, const std::function<bool(QSqlQuery& query)>& write)
{
    const qint64 size = QFileInfo(file).size();
    const ChildEnd end = runInChild([&] {
        if (at == CutAt::InCommit) {
            // A write past the limit ends the process at once, in the middle
            // of the commit's writing of the file.
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(size + 64 * 1024);
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, [](int) { ::raise(SIGKILL); });
        }
        TestDb db(file, QStringLiteral("cut-writer"));
        // Before the commit: a small cache spills the changed pages into the
        // file (its journal synced first); in it: a large one keeps them all
        // for the commit.
        db.exec(at == CutAt::BeforeCommit ? QStringLiteral("PRAGMA cache_size = 10")
                                          : QStringLiteral("PRAGMA cache_size = -65536"));
        db.exec(QStringLiteral("BEGIN"));
        QSqlQuery query = db.query();
        if (!write(query))
            return;
        if (at == CutAt::BeforeCommit)
            killHere();
        db.exec(QStringLiteral("COMMIT"));
        killHere();
    });
    return end == ChildEnd::Killed;
}
