#pragma once
// Small helpers shared by the camera tests: the folder camera's
// configuration, its pictures and the rows of SN.db.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QStringList>

#include "testdb.h"

namespace CamTest {

// One entry of foldercam/cameras.json.
inline QJsonObject camera(const QString& serial, const QString& images = QString(), bool face = false, int fps = 10)
{
    QJsonObject c{{QStringLiteral("serial"), serial}, {QStringLiteral("fps"), fps}};
    if (!images.isEmpty())
        c.insert(QStringLiteral("images"), images);
    if (face)
        c.insert(QStringLiteral("face"), true);
    return c;
}

// Writes foldercam/cameras.json (in the working directory) with the
// cameras of the real build and of the simulated build.
inline bool writeConfig(const QJsonArray& real, const QJsonArray& simulated = QJsonArray())
{
    QDir().mkpath(QStringLiteral("foldercam"));
    const QJsonObject doc{{QStringLiteral("real"), QJsonObject{{QStringLiteral("cameras"), real}}},
                          {QStringLiteral("simulated"), QJsonObject{{QStringLiteral("cameras"), simulated}}}};
    QFile f(QStringLiteral("foldercam/cameras.json"));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QJsonDocument(doc).toJson()) > 0;
}

// Marks a camera as unplugged (true) or plugged in again (false).
inline bool setLost(const QString& serial, bool lost)
{
    const QString file = QStringLiteral("foldercam/") + serial + QStringLiteral(".lost");
    if (!lost)
        return QFile::remove(file);
    QDir().mkpath(QStringLiteral("foldercam"));
    QFile f(file);
    return f.open(QIODevice::WriteOnly);
}

// An 8-bit picture with the grey colour table, every pixel `value`: a
// template or ignore mask as the program writes them.
inline QImage greyPicture(QSize size, int value)
{
    QImage img(size, QImage::Format_Indexed8);
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    img.setColorTable(table);
    img.fill(uint(value));
    return img;
}

// Writes one picture per colour into folder, named 00.png, 01.png, ...
inline bool writeImages(const QString& folder, const QList<QColor>& colors, const QSize& size)
{
    QDir().mkpath(folder);
    for (int i = 0; i < colors.size(); ++i) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colors.at(i));
        if (!img.save(QDir(folder).filePath(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0')))))
            return false;
    }
    return true;
}

// Reads or writes rows serialNB0..7 of an SN.db through a connection of the test's own.
class SnDb : public TestDb
{
public:
    explicit SnDb(const QString& file = QStringLiteral("SN.db")) : TestDb(file) {}
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < 8; ++i)
            out << value(QStringLiteral("serialNB%1").arg(i));
        return out;
    }
    void setRows(const QStringList& values) const
    {
        QSqlQuery q = query();
        for (int i = 0; i < 8; ++i) {
            q.prepare(QStringLiteral("update sysparam set value=? where name=?"));
            q.addBindValue(i < values.size() ? values.at(i) : QStringLiteral("0"));
            q.addBindValue(QStringLiteral("serialNB%1").arg(i));
            q.exec();
        }
    }
};

} // namespace CamTest
