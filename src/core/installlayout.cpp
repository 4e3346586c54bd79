/*
 * Builds an installation directory from a build tree and from scripts held as program resources.
 * create() works in a fixed order: folders first, then files from the build, then the template and
 * recovery databases, and last the working copies taken from those databases. It stops at the
 * first step that reports failure and leaves what is already there, so a later run can complete
 * the directory. Templates and recovery databases are made anew on each run, while working
 * databases, defaults.ini and config.json are kept once they exist.
 */
#include "core/installlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "core/parametermanager.h"

// Stands outside the namespaces because Q_INIT_RESOURCE declares a function of the global
// namespace and does not link from within another one.
static void initLayoutResources()
{
    Q_INIT_RESOURCE(layout);
}

namespace {

// Returns false in every case, so a caller can report and leave in one statement; a null error
// drops the message.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// A resource that cannot be opened gives an empty string, which createFromLayout takes as a
// missing script.
QString resourceText(const QString& name)
{
    QFile f(QStringLiteral(":/layout/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool copyReplacing(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so the old file goes first. The result is not needed: the
    // target may not exist, and one that could not be removed makes the copy fail.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Copies every file of srcDir whose name matches one of the filters.
bool copyFiles(const QString& srcDir, const QStringList& filters, const QString& dstDir, QString* error)
{
    const QDir src(srcDir);
    // A build without this folder is no error: there is just nothing to copy.
    if (!src.exists())
        return true;
    // Subfolders are not entered, and dstDir must already exist, since QFile::copy makes no
    // folders.
    for (const QFileInfo& fi : src.entryInfoList(filters, QDir::Files)) {
        if (!copyReplacing(fi.absoluteFilePath(), dstDir + QLatin1Char('/') + fi.fileName()))
            return fail(error, QStringLiteral("cannot copy %1 to %2").arg(fi.absoluteFilePath(), dstDir));
    }
    return true;
}

// Puts a working copy beside the program when none is there yet.
bool copyIfMissing(const QString& from, const QString& to, QString* error)
{
    // Existence alone decides; contents are not compared, so data gathered by an installation
    // survives a new layout.
    if (QFileInfo::exists(to))
        return true;
    if (!QFile::copy(from, to))
        return fail(error, QStringLiteral("cannot copy %1 to %2").arg(from, to));
    // QFile::copy passes on the permissions of its source, so a read-only source would give a
    // working copy that cannot be written.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

} // namespace

namespace InstallLayout {

bool createDatabase(const QString& file, const QString& sqlScript, QString* error)
{
    // SQLite would open an existing file with its tables still in it, and the script's CREATE
    // statements would then meet them.
    QFile::remove(file);
    // addDatabase replaces a connection of the same name, so each call takes a name of its own.
    const QString conn = QStringLiteral("layout-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    QString message;
    {
        // The inner block ends the query and the database handle before removeDatabase, which must
        // not run while either is in use. That is why the error text is copied to a variable
        // outside it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        if (!db.open()) {
            ok = false;
            message = db.lastError().text();
        } else {
            QSqlQuery q(db);
            for (const QString& stmt : sqlScript.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                // The text after the last ';' is often just a line break: "A;\nB;\n" gives "A",
                // "\nB" and "\n", and the last is no statement. The split knows no SQL, so a
                // script may not hold ';' inside a literal, a comment or a trigger body.
                if (stmt.trimmed().isEmpty())
                    continue;
                if (!q.exec(stmt)) {
                    ok = false;
                    message = q.lastError().text();
                    break;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok)
        return fail(error, QStringLiteral("%1: %2").arg(file, message));
    return true;
}

bool createFromLayout(const QString& file, const QString& script, QString* error)
{
    initLayoutResources();
    const QString sql = resourceText(script);
    if (sql.isEmpty())
        return fail(error, QStringLiteral("missing layout script ") + script);
    return createDatabase(file, sql, error);
}

bool create(const QString& dirPath, const LayoutOptions& options, QString* error)
{
    initLayoutResources();
    QDir dir(dirPath);
    // mkpath also makes the parents and accepts folders that exist. Later steps rely on these:
    // SQLite creates a file but not its folder, and config.json goes into cnt_net.
    const QStringList folders{QStringLiteral("Plugins/Cameras"),
                              QStringLiteral("images"),
                              QStringLiteral("paraGroup/default"),
                              QStringLiteral("cnt_net/workspace/log"),
                              QStringLiteral("cnt_net/workspace/log_stdout"),
                              QStringLiteral("Translator"),
                              QStringLiteral("sysroot")};
    for (const QString& f : folders)
        if (!dir.mkpath(f))
            return fail(error, QStringLiteral("cannot create ") + dir.filePath(f));

    const QString build = options.buildDir;
    // An empty buildDir skips every copy from the build, whatever the two flags say.
    if (options.withProgram && !build.isEmpty()) {
        const QString bin = build + QStringLiteral("/bin/MoldMonitor");
        // A program that was not built is passed over; one that exists but cannot be copied ends
        // the layout.
        if (QFileInfo::exists(bin) && !copyReplacing(bin, dir.filePath(QStringLiteral("MoldMonitor"))))
            return fail(error, QStringLiteral("cannot copy the program"));
    }
    if (options.withPlugins && !build.isEmpty() &&
        !copyFiles(build + QStringLiteral("/plugins/cameras"), {QStringLiteral("*.so")},
                   dir.filePath(QStringLiteral("Plugins/Cameras")), error))
        return false;
    // Translations, pictures and the exporter depend on buildDir alone, not on withProgram or
    // withPlugins.
    if (!build.isEmpty()) {
        if (!copyFiles(build + QStringLiteral("/translations"), {QStringLiteral("*.qm")},
                       dir.filePath(QStringLiteral("Translator")), error))
            return false;
        if (!copyFiles(build + QStringLiteral("/images"), {QStringLiteral("*")}, dir.filePath(QStringLiteral("images")),
                       error))
            return false;
        // The statistics exporter, run by the statistics export.
        const QString exporter = build + QStringLiteral("/bin/export_result_statistics");
        const QString exporterFolder = QStringLiteral("cnt_net/export_result_statistics");
        // The folder is made only when there is an exporter to put in it.
        if (QFileInfo::exists(exporter) &&
            (!dir.mkpath(exporterFolder) ||
             !copyReplacing(exporter, dir.filePath(exporterFolder + QStringLiteral("/export_result_statistics")))))
            return fail(error, QStringLiteral("cannot copy the statistics exporter"));
    }

    // Built-in values of the installation (the parameter-lock password).
    const QString defaultsIni = dir.filePath(QStringLiteral("defaults.ini"));
    if (!QFileInfo::exists(defaultsIni)) {
        QFile f(defaultsIni);
        if (!f.open(QIODevice::WriteOnly) || f.write(resourceText(QStringLiteral("defaults.ini")).toUtf8()) < 0)
            return fail(error, QStringLiteral("cannot write ") + defaultsIni);
    }

    // Empty templates and the recovery copies in paraGroup/default.
    const QString defaults = dir.filePath(QStringLiteral("paraGroup/default"));
    // These must be complete before the working copies are made. The default set is likewise
    // written into the recovery PARAM.db first, so that a new working PARAM.db starts with it.
    if (!createFromLayout(dir.filePath(QStringLiteral("RECORDNULL.db")), QStringLiteral("RECORDNULL.sql"), error) ||
        !createFromLayout(dir.filePath(QStringLiteral("ResStatisticsNULL.db")), QStringLiteral("ResStatisticsNULL.sql"),
                          error) ||
        !createFromLayout(defaults + QStringLiteral("/PARAM.db"), QStringLiteral("PARAM.sql"), error) ||
        !createFromLayout(defaults + QStringLiteral("/SN.db"), QStringLiteral("SN.sql"), error))
        return false;
    // The recovery PARAM.db holds the default parameter set, so that a
    // restore gives a working system.
    if (!ParameterManager::writeDefaultSet(defaults + QStringLiteral("/PARAM.db"), dir.absolutePath(), error))
        return false;

    // Working copies, kept when the installation already has them.
    if (!copyIfMissing(defaults + QStringLiteral("/PARAM.db"), dir.filePath(QStringLiteral("PARAM.db")), error) ||
        !copyIfMissing(defaults + QStringLiteral("/SN.db"), dir.filePath(QStringLiteral("SN.db")), error) ||
        !copyIfMissing(dir.filePath(QStringLiteral("RECORDNULL.db")), dir.filePath(QStringLiteral("RECORD.db")),
                       error) ||
        !copyIfMissing(dir.filePath(QStringLiteral("ResStatisticsNULL.db")),
                       dir.filePath(QStringLiteral("ResStatistics.db")), error))
        return false;

    const QString config = dir.filePath(QStringLiteral("cnt_net/config.json"));
    if (!QFileInfo::exists(config)) {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write(resourceText(QStringLiteral("config.json")).toUtf8()) < 0)
            return fail(error, QStringLiteral("cannot write ") + config);
    }
    return true;
}

} // namespace InstallLayout
