// Files swapped in only when whole, under a real file size limit: the old
// file stays byte for byte and nothing is left beside it, whether the cut
// write was still buffered or went to the disk at once.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "core/savefile.h"
#include "diskfaults.h"

class TestSaveFile : public QObject
{
    Q_OBJECT
private slots:
    void writeWhole_data();
    void writeWhole();
};

void TestSaveFile::writeWhole_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("limit");
    QTest::newRow("fits") << 1000 << 2000;
    QTest::newRow("cut while buffered") << 5000 << 2000;
    QTest::newRow("cut, written at once") << 100000 << 20000; // past the 16 KiB buffer
}

void TestSaveFile::writeWhole()
{
    QFETCH(int, bytes);
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    const QByteArray old = "old\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    }
    const QByteArray next(bytes, 'x');
    bool written = false;
    QString why;
    {
        const FileSizeLimit full(limit);
        QVERIFY(full.isSet());
        written = ::writeWhole(path, next, &why);
    }
    const bool fits = bytes <= limit;
    QCOMPARE(written, fits);
    QCOMPARE(why.isEmpty(), fits);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), fits ? next : old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
