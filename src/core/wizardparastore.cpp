// Loading and saving of the parameter set through PARAM.db, the import of
// the older one-row-per-group layout, and the parameter-group index.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>
#include <fstream>
#include <string>
#include <initializer_list>
#include <vector>

#include "core/main.h"
#include "core/savefile.h"
#include "core/wizardpara.h"

namespace {

// Name of the one sysparam row that holds the whole set as JSON text.
const QString kParamsRow = QStringLiteral("paramsjson");
// A relative path: it is resolved against the working directory of the process, as "./paraGroup"
// is.
const char* const kSysAddFile = "sysadd.txt";
// Stored for older rows that are missing. Rows with fewer than twenty targets simply leave the
// surplus numbers unread.
const QString kTwentyZeros = QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");

// The value of one sysparam row; false when no row comes back.
bool selectValue(QSqlQuery& query, const QString& name, QString* value)
{
    if (!query.prepare(QStringLiteral("select value from sysparam where name=?")))
        return false;
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return false;
    *value = query.value(0).toString();
    return true;
}

// The same, telling a row that is not there (`found` false) from a
// statement that failed (false, the error in the query).
bool readValue(QSqlQuery& query, const QString& name, QString* value, bool* found)
{
    *found = false;
    if (!query.prepare(QStringLiteral("select value from sysparam where name=?")))
        return false;
    query.addBindValue(name);
    if (!query.exec())
        return false;
    *found = query.next();
    // When the row is absent the caller's text stays untouched and the result is still true, so
    // callers must look at `found` or at the text.
    if (*found)
        *value = query.value(0).toString();
    return true;
}

// The values are given by position, so this relies on sysparam having exactly two columns, the
// name first.
bool insertRow(QSqlQuery& query, const QString& name, const QString& value)
{
    if (!query.prepare(QStringLiteral("insert into sysparam values(?, ?)")))
        return false;
    query.addBindValue(name);
    query.addBindValue(value);
    return query.exec();
}

// Reads whitespace-separated integers into the targets; a null target
// reads a number and drops it. Missing or unreadable numbers give 0.
void readNumbers(const QString& text, const std::vector<int*>& targets)
{
    // The stream needs a non-const QString to work on, hence the copy.
    QString copy = text;
    QTextStream in(&copy, QIODevice::ReadOnly);
    // Each target takes the number at its own position, so the order of the list is the row's
    // format. "7 8 9" read into a field, a null and a second field gives 7 and 9.
    for (int* t : targets) {
        int v = 0;
        in >> v;
        if (t)
            *t = v;
    }
}

// Adds pointers to `count` consecutive entries starting at `from`: exposeTime with 4 and 2 adds
// entries 4 and 5. The caller keeps the range inside the array.
void append(std::vector<int*>& v, int* array, int from, int count)
{
    for (int i = 0; i < count; ++i)
        v.push_back(array + from + i);
}

// Null targets hold the place of unused numbers, so that the targets after them stay aligned with
// the text.
void skips(std::vector<int*>& v, int count)
{
    v.insert(v.end(), size_t(count), nullptr);
}

} // namespace

// The result speaks for the database alone. The IO names are loaded even when the set could not be
// read.
bool WizardPara::Init(QSqlQuery query, QSqlError* error)
{
    LoadAddFile();
    const bool ok = LoadDatafromDB(query, error);
    LoadIOName();
    return ok;
}

// Both layouts end on the same path: an older one is first imported and stored as JSON, then read
// back, parsed and repaired like any other document.
bool WizardPara::LoadDatafromDB(QSqlQuery query, QSqlError* error)
{
    const auto unread = [error](const QSqlError& why) {
        qWarning("paramsjson cannot be read from PARAM.db: %s", qPrintable(why.text()));
        if (error)
            *error = why;
        return false;
    };
    QString text;
    bool found = false;
    if (!readValue(query, kParamsRow, &text, &found))
        return unread(query.lastError());
    if (text.isEmpty()) {
        // The older layout: the row made, the older rows read (those that
        // are missing made) and the set saved in one transaction, so that a
        // cut leaves the file as it was and the next start imports again.
        QSqlDriver* driver = const_cast<QSqlDriver*>(query.driver());
        // Transactions are started on the driver behind the query, so they cover the connection
        // the query works on.
        if (!driver || !driver->beginTransaction())
            return unread(driver ? driver->lastError() : QSqlError());
        // storeRow only updates, so the row has to exist before it runs. A row that is present but
        // empty is used as it is.
        if (!found)
            insertRow(query, kParamsRow, QString());
        LoadDatafromFile(query);
        QString saveError;
        if (!storeRow(query, &saveError)) {
            // An update that ran but matched no row leaves no error in the query; storeRow's own
            // text is then wrapped so that the caller still gets a reason.
            const QSqlError why = query.lastError().isValid()
                                      ? query.lastError()
                                      : QSqlError(saveError, QString(), QSqlError::StatementError);
            driver->rollbackTransaction();
            return unread(why);
        }
        if (!driver->commitTransaction()) {
            // The error is taken before the rollback, which may replace the driver's last error.
            const QSqlError why = driver->lastError();
            driver->rollbackTransaction();
            return unread(why);
        }
        // Reading back what was just stored puts the imported set through the same parsing and
        // range repair as a set loaded at any later start.
        if (!readValue(query, kParamsRow, &text, &found))
            return unread(query.lastError());
        if (text.isEmpty())
            qInfo("paramsjson laod params fail");
    }
    QJsonObject object;
    if (!text.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        // A stored document that is not an object means a damaged file:
        // loading an empty set here would let the next save overwrite it.
        if (!doc.isObject()) {
            qWarning("paramsjson in PARAM.db is not a JSON object");
            return false;
        }
        object = doc.object();
    }
    SetParamfromJson(object);
    CheckParamRange();
    return true;
}

bool WizardPara::SaveDatatoDB(QSqlQuery query, QString* error, int language) const
{
    return storeRow(query, error, language);
}

// Replaces the value of the existing row and never creates one. It works on the caller's query, so
// an error can be read from it afterwards.
bool WizardPara::storeRow(QSqlQuery& query, QString* error, int language) const
{
    QJsonObject json;
    GetParamstoJson(json);
    // Replaces the lanIndex that GetParamstoJson took from gLan. The new language is stored while
    // gLan, and with it the running program, stays unchanged.
    if (language >= 0)
        json.insert(QStringLiteral("lanIndex"), language);
    const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
    bool ok = query.prepare(QStringLiteral("update sysparam set value=? where name=?"));
    if (ok) {
        query.addBindValue(text);
        query.addBindValue(kParamsRow);
        ok = query.exec();
    }
    // An update whose name matches nothing succeeds with 0 affected rows; that counts as a failure
    // here, since nothing was stored.
    if (ok && query.numRowsAffected() > 0)
        return true;
    if (error)
        *error = ok ? QStringLiteral("no row ") + kParamsRow : query.lastError().text();
    return false;
}

// Reads the older rows from the sysparam table, not from a file. It first builds a list of row
// names with their targets in text order, then fills them in one pass. The positions are the
// stored format: moving, adding or dropping a target shifts all values after it. Fields without a
// target keep their value.
void WizardPara::LoadDatafromFile(QSqlQuery query)
{
    struct Row
    {
        QString name;
        std::vector<int*> targets;
        QString insertWhenMissing; // empty: nothing is inserted
    };
    std::vector<Row> rows;
    // The target list is taken by value, so `t` can be cleared and filled again for the next row.
    auto add = [&rows](const char* name, std::vector<int*> targets, const QString& def = QString()) {
        rows.push_back(Row{QString::fromLatin1(name), std::move(targets), def});
    };
    std::vector<int*> t;

    append(t, trigInDelay, 0, 8);
    add("trigInDelay", t);
    t.clear();
    // The older layout spreads the cameras over several rows: 0..3 here, 4 and 5 in system5, 6 and
    // 7 in system6. Gamma is the exception, with all eight in one row.
    append(t, exposeTime, 0, 4);
    add("exposeTime", t);
    t.clear();
    append(t, gain, 0, 4);
    // Row names do not always match the fields they fill: adjustPlus holds the gain, numAllDetect
    // the gamma, and numFailDetect starts with the working mode.
    add("adjustPlus", t);
    add("numFailDetect",
        {&sysFun, &isLeftR, nullptr, &isAutoWDR, &isUseColorSpot, &isUseBlackArea, &isUseWhiteArea, &isUseSURF});
    t.clear();
    append(t, gamma, 0, 8);
    add("numAllDetect", t);
    add("isPswUsed", {&isPswUsed});
    add("password", {}); // text, handled below
    add("system1", {&isHalfAuto, &isUse0, &isSamePara, &isFindShape, &isCloseAllow, &preCut, &reCheckTimes[1],
                    &numPicOK, &isRectToPolygon});
    add("system2",
        {&isCloseCut, &numTemp, &minSpot, &numPicNG, &pulse0, &pulse1, &isNG0Pulse, &isClosePulse, &isNG0NoCut, nullptr,
         nullptr, &isCameraDisconnect, &gLan, &isUseBackOut, &cannyT, &pydNum, &speed, &inTime});
    add("system3", {&isUseBackIn, &isSafeDoorDealAlarm, &diffAmpl, &isUseTempMatch, &isUseThreshold, &isUseIngore,
                    &isUseFindShape, &isShowAll, nullptr, nullptr, &isAllSafeDoor});
    add("system4", {&isUpdateTemp, &defect_minWH, &defect_areaMin});
    t.clear();
    append(t, sharp, 0, 4);
    add("sharp", t);
    t.clear();
    append(t, contrast, 0, 4);
    add("contrast", t);
    t.clear();
    // The numbers are grouped by setting, not by camera: a text starting "30 31 32 33" gives
    // exposeTime[4] and [5] the values 30 and 31, gain[4] and [5] the values 32 and 33.
    append(t, exposeTime, 4, 2);
    append(t, gain, 4, 2);
    append(t, sharp, 4, 2);
    append(t, contrast, 4, 2);
    t.insert(t.end(), {&isNG1OK2, &angle, &isNG0CutT, &sysUsage, &isNG1CutT});
    add("system5", t);
    t.clear();
    append(t, exposeTime, 6, 2);
    append(t, gain, 6, 2);
    append(t, sharp, 6, 2);
    append(t, contrast, 6, 2);
    t.insert(t.end(), {&minInTime, &isUseStatistics});
    add("system6", t);
    t.clear();
    t.insert(t.end(), {&isCom, &isColor, &isGrayHue, &isShowManTrig});
    // The output inversions are split up in this row: numbers 5..7 are trigOut[0..2], number 9 is
    // trigOut[3] and numbers 15..19 are trigOut[4..8].
    append(t, trigOut, 0, 3);
    skips(t, 1);
    append(t, trigOut, 3, 1);
    t.push_back(&isShowFactory);
    skips(t, 3);
    t.push_back(&isSeparateSampling);
    append(t, trigOut, 4, 5);
    t.push_back(&isUseWhiteNumber);
    // The single 1 is the seventh number, the place of trigOut[2].
    add("system7", t, QStringLiteral("0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0"));
    t.clear();
    t.push_back(&detectNum);
    append(t, CurDetectTrigin, 0, 8);
    append(t, CutOutputMode, 0, 8);
    t.insert(t.end(), {&isThimblePulse, nullptr, &isImageNormalize});
    add("system8", t, kTwentyZeros);
    t.clear();
    append(t, CurOutDetectNo, 0, 8);
    t.insert(t.end(), {&accuracy, &zoomLayers, &isNGAlarmPulse1, &pulse3, &isContinueDraw, &isInput4NocheckCur,
                       &isOK0NotStop, &isContinueCopy, nullptr, &isInputRecheck});
    add("system9", t, kTwentyZeros);
    t.clear();
    append(t, InputName, 0, 8);
    append(t, OutputName, 0, 8);
    t.insert(t.end(), {&saveImageDays, &isDiskLostAlarm, &isUseDiskSaveImage});
    add("system10", t, kTwentyZeros);
    t.clear();
    // Sixteen numbers are read and dropped; isOrderdetect is the seventeenth.
    skips(t, 16);
    t.push_back(&isOrderdetect);
    add("system11", t, kTwentyZeros);
    t.clear();
    // The first number is unused, so isHMirror takes numbers 2..9 and isVMirror numbers 10..17.
    skips(t, 1);
    append(t, isHMirror, 0, 8);
    append(t, isVMirror, 0, 8);
    t.insert(t.end(), {&isAlarmStopUpdate, &isAddAllCameraTemp, &isSignalSeparation});
    add("system12", t, kTwentyZeros);
    t.clear();
    skips(t, 16);
    t.insert(t.end(), {&isUseBlackNumber, &isSafeAlarmDetect1, &isTimeTrig, &ignoreInput2Times});
    add("system13", t, kTwentyZeros);
    add("system14", {&isNG1Pulse, nullptr, &productAlarmCount, &isUseMScale, &isDrawPolygonOpen}, kTwentyZeros);

    for (const Row& row : rows) {
        QString text;
        if (!selectValue(query, row.name, &text)) {
            // The inserted text is not read in this pass: the fields of a missing row keep their
            // present values. Rows without a default text are just skipped.
            if (!row.insertWhenMissing.isEmpty())
                insertRow(query, row.name, row.insertWhenMissing);
            continue;
        }
        // The password is one text and not a list of numbers, so it must not reach readNumbers.
        // One that does not fit leaves the present password in place.
        if (row.name == QLatin1String("password")) {
            const QByteArray bytes = text.toLatin1();
            if (bytes.size() < int(sizeof(password)))
                setPassword(bytes);
            continue;
        }
        // A row with too few numbers sets its remaining targets to 0: "5 6" for trigInDelay gives
        // 5, 6 and six zeros.
        readNumbers(text, row.targets);
    }
    repairAndDerive(true);
}

// Works in two steps: the stored index is turned into a name, and when the stored name differs,
// that name is looked up and the index corrected. An index of -1 stands for "default".
void WizardPara::LoadAddFile()
{
    groupIndex = -1;
    QString named;
    bool hasName = false;
    std::ifstream in(kSysAddFile);
    if (in.is_open()) {
        // Standard extraction: an empty file leaves -1, text that is not a
        // number gives 0.
        in >> groupIndex;
        // The group's name on the next line: it names the group wherever
        // the listing has it now (a group added or removed before it moves
        // its position).
        std::string rest;
        std::string name;
        // Extracting the index stops before the line end, so the first getline consumes the rest
        // of that line and the second gets the name. Without the first, the name would come back
        // empty.
        if (in && std::getline(in, rest) && std::getline(in, name)) {
            named = QString::fromStdString(name);
            hasName = !named.isEmpty();
        }
    } else if (!QFile::exists(addFileName())) {
        // Reached only when no file exists; one that exists but cannot be opened is left as it is.
        QString why;
        if (!writeWhole(addFileName(), QByteArrayLiteral("-1"), &why))
            qWarning("%s not made: %s", kSysAddFile, qPrintable(why));
    }
    updateGroupName();
    // With the file holding 1 and "b", a folder "aa" added since moves "b" from position 1 to 2.
    // Index 1 now gives "aa", the names differ, and the lookup sets groupIndex to 2.
    if (hasName && groupName != named) {
        const int position = paraGroupFolders().indexOf(named);
        if (position < 0 && named != QLatin1String("default"))
            qWarning("current parameter group %s named in %s is gone: \"default\" is current", qPrintable(named),
                     kSysAddFile);
        // "default" is always kept as -1, even when a folder of that name has a position in the
        // listing. The second updateGroupName brings groupName in line with the new index.
        groupIndex = position < 0 || named == QLatin1String("default") ? -1 : position;
        updateGroupName();
    }
}

bool WizardPara::SaveAddFile()
{
    updateGroupName();
    QString why;
    const bool stored = writeWhole(addFileName(), addFileText(groupIndex, groupName), &why);
    if (!stored)
        qWarning("current parameter group %d not stored in %s: %s", groupIndex, kSysAddFile, qPrintable(why));
    return stored;
}

QString WizardPara::addFileName()
{
    return QString::fromLatin1(kSysAddFile);
}

QByteArray WizardPara::addFileText(int index, const QString& name)
{
    // LoadAddFile depends on this layout: index, line end, name, line end. The name is written as
    // UTF-8, which is how it is decoded on reading.
    return QByteArray::number(index) + '\n' + name.toUtf8() + '\n';
}

// Creates "./paraGroup" when it is missing, then looks up the name. An index outside the listing
// gives "default" but is itself left unchanged.
void WizardPara::updateGroupName()
{
    paraGroupDir = QDir(QStringLiteral("./paraGroup"));
    if (!paraGroupDir.exists())
        QDir().mkpath(QStringLiteral("./paraGroup"));
    const QStringList groups = paraGroupFolders();
    if (groupIndex < 0 || groupIndex >= groups.size())
        groupName = QStringLiteral("default");
    else
        groupName = groups.at(groupIndex);
}

QStringList WizardPara::paraGroupFolders()
{
    // Sorting by name makes the positions independent of the order in which the file system
    // returns the folders. Without the filter, "." and ".." would take positions of their own and
    // shift every stored index.
    return QDir(QStringLiteral("./paraGroup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}
