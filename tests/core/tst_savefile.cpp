// Files swapped in only when whole, under a real file size limit: the old
// file stays byte for byte and nothing is left beside it, whether the cut
// write was still buffered or went to the disk at once.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "core/dbrecovery.h"
#include "core/savefile.h"
#include "diskfaults.h"

class TestSaveFile : public QObject
{
    Q_OBJECT
private slots:
    void writeWhole_data();
    void writeWhole();
    void setWrittenWholeOrNotAtAll_data();
    void setWrittenWholeOrNotAtAll();
    void leftoversOfKilledWritesGo();
    void superJournalsOfCutTransactionsGo();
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

void TestSaveFile::setWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("secondBytes");
    QTest::addColumn<int>("limit");
    QTest::newRow("both fit") << 1000 << 2000;
    QTest::newRow("second cut") << 5000 << 2000;
}

// A set of files changes together: when the second cannot be written whole
// the first, which could, keeps its old bytes too.
void TestSaveFile::setWrittenWholeOrNotAtAll()
{
    QFETCH(int, secondBytes);
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QStringList names{"first", "second"};
    const QByteArray old = "old\n";
    for (const QString& name : names) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    }
    const QList<WholeFile> files{{dir.filePath("first"), QByteArray(1000, 'a')},
                                 {dir.filePath("second"), QByteArray(secondBytes, 'b')}};
    bool written = false;
    QString failed;
    QString why;
    {
        const FileSizeLimit full(limit);
        QVERIFY(full.isSet());
        written = writeAllWhole(files, &failed, &why);
    }
    const bool fits = secondBytes <= limit;
    QCOMPARE(written, fits);
    QCOMPARE(failed, fits ? QString() : dir.filePath("second"));
    QCOMPARE(why.isEmpty(), fits);
    for (const WholeFile& w : files) {
        QFile f(w.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fits ? w.bytes : old);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
}

// What a kill leaves beside the files swapped in where the file system
// cannot hold the new file unnamed goes, in the folders and beside the
// names listed; the files themselves, and files elsewhere or of other names
// that only look alike (an operator's copy, a day file, an export on a
// stick mounted below), stay.
void TestSaveFile::leftoversOfKilledWritesGo()
{
    QTemporaryDir dir;
    const QStringList swapped{"cnt_net/workspace/count.ini",
                              "cnt_net/config.json",
                              "cammer*/template*.bmp",
                              "cammer*/.writeorder",
                              "alarmimage/camera*/detect*/NG/[0-9]*.jpg",
                              "paraGroup/.restore/.swap",
                              "PARAM.db"};
    const QStringList leftovers{"cnt_net/workspace/count.ini.AbCdEf",
                                "cnt_net/config.json.TjBwCN",
                                "cammer12/template3.bmp.raZOnp",
                                "cammer12/.writeorder.mIvpGu",
                                "alarmimage/camera1/detect2/NG/1_x.jpg.fUNlVQ",
                                "alarmimage/camera8/detect1/NG/2026-12-15_19.54.38.jpg.YIcMtD",
                                "paraGroup/.restore/.swap.cnRXqc",
                                "PARAM.db.rLSRdm"};
    const QStringList kept{"cnt_net/workspace/count.ini",
                           "cnt_net/config.json.backup1",             // not six letters
                           "cnt_net/workspace/subscriber.ini.AbCdEf", // not listed
                           "cammer12/template3.bmp",
                           "cammer12/old/template3.bmp.raZOnp", // a folder below
                           "alarmimage/camera1/detect2/NG/1_x.jpg.AbCd",
                           "alarmimage/camera1/detect2/NG/notes.jpg.backup", // not a name of ours
                           "alarmimage/camera1/detect2/OK/1_x.jpg.fUNlVQ",   // a folder not listed
                           "stats/2026-12-15.db.Backup",
                           "usb/bin-AOI/cnt_net/workspace/count.ini.AbCdEf",
                           "sysroot/mnt/usb/count.ini.AbCdEf"};
    for (const QString& name : leftovers + kept) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(name)).path()));
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    QCOMPARE(removeSwapLeftovers(dir.path(), swapped), leftovers.size());
    for (const QString& name : leftovers)
        QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
}

// A kill inside a transaction over two files can leave SQLite's
// super-journal ("<day>.db-mj" and nine hex digits) beside the first file:
// it goes at the start, unless a journal beside still names it (SQLite
// rolls that journal back by it and removes it itself).
void TestSaveFile::superJournalsOfCutTransactionsGo()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("RECORD")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ResStatistics")));
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // A rollback journal that names `super` at its end, as SQLite writes it.
    auto journalNaming = [](const QString& super) {
        const QByteArray name = QFile::encodeName(super);
        QByteArray tail(512, '\0');
        tail += name;
        for (quint32 v : {quint32(name.size()), quint32(0)})
            for (int shift = 24; shift >= 0; shift -= 8)
                tail += char((v >> shift) & 0xff);
        return tail + QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    };
    const QString named = QStringLiteral("RECORD/2026-12-14.db-mj1A2B3C9D4");
    const QString namedJournal = dir.filePath(QStringLiteral("RECORD.db-journal"));
    QVERIFY(write(named, QFile::encodeName(namedJournal) + '\0'));
    QVERIFY(write(QStringLiteral("RECORD.db-journal"), journalNaming(dir.filePath(named))));
    // Orphans: the journals they list are gone, or name no super-journal.
    const QStringList orphans{QStringLiteral("RECORD/2026-12-13.db-mj00FF009AB"),
                              QStringLiteral("ResStatistics/2026-12-13.db-mjABCDEF900")};
    QVERIFY(write(orphans[0], QFile::encodeName(dir.filePath(QStringLiteral("RECORD/gone.db-journal"))) + '\0'));
    QVERIFY(write(QStringLiteral("ResStatistics.db-journal"), QByteArray(2048, 'j')));
    QVERIFY(write(orphans[1], QFile::encodeName(dir.filePath(QStringLiteral("ResStatistics.db-journal"))) + '\0'));
    const QStringList lookAlikes{QStringLiteral("RECORD/2026-12-12.db-mjnotes"), QStringLiteral("RECORD/mj.txt")};
    for (const QString& name : lookAlikes)
        QVERIFY(write(name, "kept"));

    QCOMPARE(DbRecovery::removeSuperJournals(
                 {dir.filePath(QStringLiteral("RECORD")), dir.filePath(QStringLiteral("ResStatistics"))}),
             orphans.size());
    for (const QString& name : orphans)
        QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
    for (const QString& name : lookAlikes + QStringList{named})
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
