#include "widgets/envcheck.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "platform/commandrunner.h"

const char* const kPanelPlatformPluginPath = "/opt/Qt5.15.7/plugins/platforms";

namespace {

const int kShellWaitMs = 30000;

// Output and error of a finished command, as UTF-8 text up to the first NUL.
QString outputText(const CommandRunner::Result& r)
{
    QByteArray bytes = r.out + r.err;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// The first line that "echo $NAME" prints in a child shell.
QString shellVariable(const QString& name)
{
    const CommandRunner::Result r = CommandRunner::instance().query(
        QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("echo $") + name}, kShellWaitMs);
    const QString answer = outputText(r).split(QLatin1Char('\n'), Qt::KeepEmptyParts).first();
    qInfo().noquote() << name << "=" << answer;
    return answer;
}

} // namespace

bool isOpen_Env()
{
    return shellVariable(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH")) == QLatin1String(kPanelPlatformPluginPath);
}

bool isDesktop_Platform()
{
    return shellVariable(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("x11");
}

QString getStrDirInfo(QString const& dir)
{
    if (dir.isEmpty() || !QDir(dir).exists())
        return QString();
    // "ls -R" runs inside dir; the folder reaches the shell as an argument,
    // never as part of the command text.
    const CommandRunner::Result r = CommandRunner::instance().query(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("cd -- \"$1\" && ls -R"), QStringLiteral("bash"), dir}, kShellWaitMs);
    const QStringList blocks = outputText(r).split(QStringLiteral("\n\n"), Qt::KeepEmptyParts);
    QJsonObject listing;
    for (const QString& block : blocks) {
        const QStringList parts = block.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        if (parts.size() == 2)
            listing.insert(parts.at(0), parts.at(1));
    }
    if (listing.isEmpty())
        return QString();
    return QString::fromUtf8(QJsonDocument(listing).toJson(QJsonDocument::Indented));
}

QString getProDirInfo(QString const& dir)
{
    // The subfolders as "ls -F" marks them (links to folders are not marked).
    QString result;
    const QStringList names = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names)
        result += name + QLatin1Char(';');
    return result;
}
