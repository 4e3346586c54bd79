// One run of the program's logging in the working directory, for the
// log folder's budget across runs: sets the budget, makes the log manager
// (which tidies what earlier runs left), writes numbered lines and ends.
//
//   core_logrunprogram <budget bytes> <run name> <lines> [error-first|error-last]
//
// "error-first" and "error-last" write the critical line "<run name>
// failed" before or after the numbered lines.
#include <QCoreApplication>
#include <QStringList>

#include "core/logmanager.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    LogManager::setBudgetBytes(args.at(1).toLongLong());
    LogManager::__instance = new LogManager();
    const QByteArray run = args.at(2).toUtf8();
    const int lines = args.at(3).toInt();
    const QString error = args.value(4);
    const QByteArray padding(60, '.');
    if (error == QLatin1String("error-first"))
        qCritical("%s failed", run.constData());
    for (int i = 0; i < lines; ++i)
        qInfo("%s line %d %s", run.constData(), i, padding.constData());
    if (error == QLatin1String("error-last"))
        qCritical("%s failed", run.constData());
    LogManager::flush();
    return 0;
}
