/*
 * Moves a camera's region model between its three forms: the flat record in memory, the JSON
 * document kept in the cameraparam row, and the older table of number lists. Loading goes from the
 * row to the JSON text to SetAllROIs; an empty row first sends the older table through the model
 * and back out as JSON. Each region's kind must be set before its geometry is read, because the
 * kind selects which shape array is used. Geometry changes end in finishShape, which also replaces
 * the mask in the owning view. The last part keeps a snapshot of one region's parameters, from
 * which syncParam works out what changed.
 */
#include "vision/cammersingleton.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <QtDebug>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "core/main.h"
#include "core/miscfunc.h"
#include "vision/cammerwidget.h"
#include "vision/visionhooks.h"
#include "widgets/warnbox.h"

// Models are copied and compared as raw memory and handed to camera plug-ins.
static_assert(std::is_trivially_copyable<ClustomRect>::value, "shapes are copied as raw memory");
static_assert(std::is_trivially_copyable<Circle>::value, "shapes are copied as raw memory");
static_assert(std::is_trivially_copyable<RePolygon>::value, "shapes are copied as raw memory");
static_assert(std::is_trivially_copyable<CammerSingleton>::value, "models are copied as raw memory");
// Padding bytes would take part in memcmp, so two equal shapes could compare as different. A new
// member that changes one of these sizes stops the build here, a reminder to check the layout and
// the copy and compare functions.
static_assert(sizeof(ClustomRect) == 56, "no hidden padding in ClustomRect");
static_assert(sizeof(Circle) == 80, "no hidden padding in Circle");
static_assert(sizeof(RePolygon) == 4 + 2 * 8 * RePolygon::kMaxNodes + 32 + 4 + 8 + 16 + 8 + 4,
              "no hidden padding in RePolygon");
// The owner pointer has to stay the last member, and the next check has to find cameraIndex
// directly in front of it, so that the block behind the polygons ends without filler bytes.
static_assert(offsetof(CammerSingleton, owner) + sizeof(void*) == sizeof(CammerSingleton),
              "no hidden padding in CammerSingleton");
static_assert(offsetof(CammerSingleton, owner) == offsetof(CammerSingleton, cameraIndex) + sizeof(int),
              "no hidden padding before the owner");

namespace {

// Text ids of the detection-type names; type 9 has no id (-1).
constexpr int kFuncTextId[] = {25, 15, 17, 21, 392, 393, 398, 521, 626, -1, 583};
// Taken from the table, so the range check and the name searches follow when a type is appended.
// With the present table the valid types are 0 to 10.
constexpr int kFuncTypes = int(sizeof(kFuncTextId) / sizeof(kFuncTextId[0]));
constexpr int kLanguages = 4;
const char* const kColourSpot =
    QT_TRANSLATE_NOOP("QObject", "颜色斑点"); // name of type 9, passed through the translator

constexpr int kMaxRadius = 65535; // the older layout's 16-bit radius; larger ones are damage

int currentLanguage()
{
    // An out-of-range language falls back to column 0, which keeps the index within the text
    // table.
    return (gLan >= 0 && gLan < kLanguages) ? gLan : 0;
}

bool validSlot(int step, int region)
{
    return step >= 0 && step < CammerSingleton::kSteps && region >= 0 && region < CammerSingleton::kRegions;
}

// Takes a 64-bit sum so that position plus size cannot overflow before it is limited: 2147483647 +
// 10 comes back as 2147483647.
int clampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int keptX(int v)
{
    // CheckInRange gets the address and may rewrite the value. Its second argument tells the axes
    // apart: 1 for x here, 0 for y in keptY.
    CheckInRange(&v, 1);
    return v;
}

int keptY(int v)
{
    CheckInRange(&v, 0);
    return v;
}

// Integers of an older-layout value, separated by white space; a missing or
// unreadable one reads as 0.
class IntReader
{
public:
    // Empty parts are skipped, so leading or repeated white space does not shift the fields, and
    // an empty text gives a list without tokens.
    explicit IntReader(const QString& text)
        : mTokens(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    {
    }
    int next()
    {
        if (mPos >= mTokens.size())
            return 0;
        // The position advances even when the token is unreadable, so one damaged number becomes 0
        // and the fields behind it stay in place.
        return mTokens.at(mPos++).toInt();
    }
    // Reads a word of packed bits that may have been written either way: "4294967295" parses as
    // unsigned, while "-1" fails there, goes through toInt and ends as the same 32 bits.
    unsigned nextUnsigned()
    {
        if (mPos >= mTokens.size())
            return 0;
        const QString& t = mTokens.at(mPos++);
        bool ok = false;
        const unsigned u = t.toUInt(&ok);
        return ok ? u : unsigned(t.toInt());
    }

private:
    QStringList mTokens;
    int mPos = 0;
};

QString cameraRowName(int cameraIndex)
{
    return QStringLiteral("camera%1").arg(cameraIndex);
}

} // namespace

// ---- Construction ---------------------------------------------------------

void* CammerSingleton::operator new(std::size_t size)
{
    // Zero-filled, so that block comparisons never see stale bytes. calloc
    // hands out fresh zero pages for a block this size without writing them.
    if (void* p = std::calloc(1, size))
        return p;
    qCritical() << "no memory for a region model of" << size << "bytes";
    void* p = ::operator new(size); // reports the failure like any allocation
    std::memset(p, 0, size);
    return p;
}

void CammerSingleton::operator delete(void* p)
{
    std::free(p);
}

namespace {
// These offsets split the record in three: the members before the polygons and those after them
// are handled as raw bytes, the polygons slot by slot.
constexpr size_t kPolygonsAt = offsetof(CammerSingleton, polygons);
constexpr size_t kPolygonsEnd = kPolygonsAt + sizeof(CammerSingleton::polygons);
} // namespace

void CammerSingleton::copyFrom(const CammerSingleton& other)
{
    // memcpy must not be given overlapping blocks, so copying a model onto itself stops here.
    if (&other == this)
        return;
    char* to = reinterpret_cast<char*>(this);
    const char* from = reinterpret_cast<const char*>(&other);
    std::memcpy(to, from, kPolygonsAt);
    for (int d = 0; d < kSteps; ++d)
        for (int r = 0; r < kRegions; ++r)
            polygons[d][r].copyFrom(other.polygons[d][r]);
    // This tail holds the camera index and the owner as well. After the copy, finishShape of this
    // model writes its masks into the view that owns the source model.
    std::memcpy(to + kPolygonsEnd, from + kPolygonsEnd, sizeof(CammerSingleton) - kPolygonsEnd);
}

bool CammerSingleton::sameAs(const CammerSingleton& other) const
{
    const char* a = reinterpret_cast<const char*>(this);
    const char* b = reinterpret_cast<const char*>(&other);
    // The two plain blocks are compared first, so the 800 polygon slots are visited only when the
    // rest agrees. Since camera index and owner lie in the second block, models of different
    // cameras differ even with identical regions; sameRegions is the test for that case.
    if (std::memcmp(a, b, kPolygonsAt) != 0 ||
        std::memcmp(a + kPolygonsEnd, b + kPolygonsEnd, sizeof(CammerSingleton) - kPolygonsEnd) != 0)
        return false;
    for (int d = 0; d < kSteps; ++d)
        for (int r = 0; r < kRegions; ++r)
            if (!polygons[d][r].sameAs(other.polygons[d][r]))
                return false;
    return true;
}

bool CammerSingleton::sameRegions(const CammerSingleton& other) const
{
    for (int d = 0; d < kSteps; ++d) {
        if (roiCount[d] != other.roiCount[d])
            return false;
        // The counts are public members, so the loop is limited to the slots that exist. Leftovers
        // in slots beyond the count do not influence the result.
        const int n = std::clamp(roiCount[d], 0, int(kRegions));
        for (int r = 0; r < n; ++r) {
            if (roiType[d][r] != other.roiType[d][r] || funcType[d][r] != other.funcType[d][r] ||
                param1[d][r] != other.param1[d][r] || param2[d][r] != other.param2[d][r] ||
                param3[d][r] != other.param3[d][r] || param4[d][r] != other.param4[d][r])
                return false;
            // The output choice has one entry per region and no step index; it is compared, like
            // it is stored, for step 0 only.
            if (d == 0 && roiOut[r] != other.roiOut[r])
                return false;
            bool same = true;
            switch (roiType[d][r]) {
            case KindRect:
                same = rects[d][r].sameGeometry(other.rects[d][r]);
                break;
            case KindCircle:
                same = circles[d][r].sameGeometry(other.circles[d][r]);
                break;
            case KindPolygon:
            case KindHand:
                same = polygons[d][r].sameGeometry(other.polygons[d][r]);
                break;
            default:
                break;
            }
            if (!same)
                return false;
        }
    }
    return true;
}

// The zero counts make the model empty. A roiType of 0 is none of the shape kinds, so an unused
// slot takes the default branch of the shape switches.
CammerSingleton::CammerSingleton(CammerWidget* ownerView, int index)
    : roiCount(), param1(), param2(), param3(), param4(), funcType(), roiType(), roiOut(), selRoi(0), selFuncType(0),
      selParam1(0), selParam2(0), selParam3(0), cameraIndex(index), owner(ownerView)
{
}

// ---- Names ------------------------------------------------------------------

QString CammerSingleton::GetRoitypeFromIndex(int kind)
{
    // Kind names are fixed words, so unlike the detection types they read the same after a change
    // of UI language. An unknown kind is written as "rect" and therefore comes back as KindRect.
    switch (kind) {
    case KindPolygon:
        return QStringLiteral("polygon");
    case KindCircle:
        return QStringLiteral("circle");
    case KindHand:
        return QStringLiteral("hand");
    default:
        return QStringLiteral("rect");
    }
}

int CammerSingleton::SetRoitypeToIndex(const QString& name)
{
    if (name == QLatin1String("polygon"))
        return KindPolygon;
    if (name == QLatin1String("circle"))
        return KindCircle;
    if (name == QLatin1String("hand"))
        return KindHand;
    return KindRect;
}

QString CammerSingleton::GetFuncNameFromIndex(int type)
{
    // Must come before the table access, because the entry of type 9 is -1 and would index outside
    // the texts. Other types out of range take the name of type 0.
    if (type == 9)
        return QObject::tr(kColourSpot);
    if (type < 0 || type >= kFuncTypes)
        type = 0;
    return gaLanStr[kFuncTextId[type]][currentLanguage()];
}

int CammerSingleton::SetFuncNameToIndex(const QString& name)
{
    if (name.isEmpty())
        return 0;
    // The language in force first, in type order.
    for (int t = 0; t < kFuncTypes; ++t) {
        // Searching the current language before the others matters when a word names different
        // types in two languages. If one language uses a name twice, the lowest type wins.
        if (GetFuncNameFromIndex(t) == name)
            return t;
    }
    // Documents written before a change of language carry the names of
    // another language.
    for (int lan = 0; lan < kLanguages; ++lan) {
        for (int t = 0; t < kFuncTypes; ++t) {
            if (kFuncTextId[t] < 0)
                continue;
            const QString& candidate = gaLanStr[kFuncTextId[t]][lan];
            if (!candidate.isEmpty() && candidate == name)
                return t;
        }
    }
    // Matches the untranslated source text, which the document holds if the name was written while
    // no translation applied to it.
    if (name == QString::fromUtf8(kColourSpot))
        return 9;
    return 0;
}

// ---- One region -------------------------------------------------------------

QJsonArray CammerSingleton::GetRoiInfo(int step, int region) const
{
    QJsonArray info;
    if (!validSlot(step, region))
        return info;
    switch (roiType[step][region]) {
    case KindRect: {
        // QRect::right() is left + width - 1, so the stored extent is one less than width().
        // Corners (50,50) and (100,100) are stored as 50, 50, 50, 50, and SetRoiInfo adds 50 + 50
        // to get 100 again.
        const QRect& r = rects[step][region].rect;
        info = {r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top()};
        break;
    }
    case KindPolygon: {
        const RePolygon& poly = polygons[step][region];
        const int used = poly.usedCount();
        for (int i = 0; i < used; ++i)
            info.append(QJsonArray{poly.nodes[i].x(), poly.nodes[i].y()});
        break;
    }
    case KindCircle: {
        const Circle& c = circles[step][region];
        // The inner radius comes before the outer one; SetRoiInfo reads them back by the same
        // positions.
        info = {c.centerX, c.centerY, c.innerRadius, c.radius};
        break;
    }
    default:
        break;
    }
    return info;
}

void CammerSingleton::SetRoiInfo(int step, int region, const QJsonArray& info)
{
    if (!validSlot(step, region))
        return;
    switch (roiType[step][region]) {
    case KindRect: {
        // Entries missing from a short array read as 0, so incomplete geometry still gives defined
        // coordinates.
        int x = keptX(info.at(0).toInt());
        int y = keptY(info.at(1).toInt());
        // The far corner is computed from the stored left edge and not from x, so an adjusted x
        // does not shift it: a stored -10 with extent 60 gives 50 before the range check, whatever
        // x became.
        int x2 = keptX(clampToInt(int64_t(info.at(0).toInt()) + info.at(2).toInt()));
        int y2 = keptY(clampToInt(int64_t(info.at(1).toInt()) + info.at(3).toInt()));
        // A negative extent puts the far corner first; swapping keeps left <= right and top <=
        // bottom. For example, 100 with extent -30 becomes 70 to 100.
        if (x > x2)
            std::swap(x, x2);
        if (y > y2)
            std::swap(y, y2);
        rects[step][region].rect.setCoords(x, y, x2, y2);
        break;
    }
    case KindPolygon: {
        RePolygon& poly = polygons[step][region];
        if (info.size() > RePolygon::kMaxNodes)
            qWarning() << "camera" << cameraIndex << "step" << step << "region" << region << "polygon has"
                       << info.size() << "nodes; only the first" << RePolygon::kMaxNodes << "are kept";
        const int n = std::min(int(info.size()), int(RePolygon::kMaxNodes));
        poly.setNodeCount(n);
        for (int i = 0; i < n; ++i) {
            const QJsonArray xy = info.at(i).toArray();
            poly.nodes[i] = QPoint(keptX(xy.at(0).toInt()), keptY(xy.at(1).toInt()));
        }
        break;
    }
    case KindCircle: {
        Circle& c = circles[step][region];
        c.centerX = keptX(info.at(0).toInt());
        c.centerY = keptY(info.at(1).toInt());
        c.innerRadius = info.at(2).toInt();
        c.radius = info.at(3).toInt();
        if (c.radius < 0 || c.radius > kMaxRadius) {
            qWarning() << "camera" << cameraIndex << "step" << step << "region" << region << "ring radius" << c.radius
                       << "out of range";
            // A bad radius is limited and the region kept. This has to happen before UpdateRect
            // and finishShape, so that both work with the corrected value.
            c.radius = std::clamp(c.radius, 0, kMaxRadius);
        }
        c.UpdateRect();
        break;
    }
    default:
        return;
    }
    finishShape(step, region);
}

// Show factors, image coordinates and mask of a region after its screen
// geometry changed; the mask replaces the owner's mask of the region.
void CammerSingleton::finishShape(int step, int region)
{
    // A model without a view uses a scale of 1. The scale factors are set first, then the image
    // coordinates, then the mask; keep this order in each case.
    const float sx = owner ? owner->screenScaleX : 1.0f;
    const float sy = owner ? owner->screenScaleY : 1.0f;
    cv::Mat mask;
    switch (roiType[step][region]) {
    case KindRect: {
        ClustomRect& r = rects[step][region];
        r.setShowA(sx, sy);
        r.setImageRect();
        mask = r.UpdateMask();
        break;
    }
    case KindPolygon: {
        RePolygon& p = polygons[step][region];
        p.setShowA(sx, sy);
        p.setImageRect();
        mask = p.UpdateMask();
        break;
    }
    case KindCircle: {
        Circle& c = circles[step][region];
        c.setShowA(sx, sy);
        c.setImageRect();
        mask = c.UpdateMask();
        break;
    }
    default:
        return;
    }
    // Assigning the cv::Mat swaps in a new buffer instead of writing into the old one.
    // CammerRecong keeps the mask it built a region plan from and recognises a changed region by
    // this replacement, so do not update the mask in place.
    if (owner)
        owner->roiMask[step][region] = mask;
}

QJsonArray CammerSingleton::GetFuncParams(int step, int region) const
{
    if (!validSlot(step, region))
        return QJsonArray();
    return QJsonArray{param1[step][region], param2[step][region], param3[step][region], param4[step][region]};
}

void CammerSingleton::SetFuncParams(int step, int region, const QJsonArray& params)
{
    if (!validSlot(step, region))
        return;
    // Parameters missing at the end of a short array keep their present value and are not reset to
    // 0. With three entries, param4 stays what it was.
    if (params.size() >= 1)
        param1[step][region] = params.at(0).toInt();
    if (params.size() >= 2)
        param2[step][region] = params.at(1).toInt();
    if (params.size() >= 3)
        param3[step][region] = params.at(2).toInt();
    if (params.size() >= 4)
        param4[step][region] = params.at(3).toInt();
}

// ---- The whole document -------------------------------------------------------

void CammerSingleton::GetAllROIs(QJsonArray& rois) const
{
    for (int d = 0; d < kSteps; ++d) {
        // The limit keeps a damaged count from reading past the region arrays.
        const int n = std::clamp(roiCount[d], 0, kRegions);
        for (int r = 0; r < n; ++r) {
            QJsonObject o;
            o.insert(QStringLiteral("detect_index"), d);
            o.insert(QStringLiteral("roi_index"), r);
            o.insert(QStringLiteral("roi_type"), GetRoitypeFromIndex(roiType[d][r]));
            o.insert(QStringLiteral("func_type"), GetFuncNameFromIndex(funcType[d][r]));
            o.insert(QStringLiteral("roi_infos"), GetRoiInfo(d, r));
            o.insert(QStringLiteral("func_params"), GetFuncParams(d, r));
            if (d == 0)
                o.insert(QStringLiteral("roi_out"), roiOut[r]);
            rois.append(o);
        }
    }
}

void CammerSingleton::SetAllROIs(const QJsonArray& rois)
{
    // Only the counts are cleared. Old contents stay in the slots until an entry overwrites them,
    // so values that an entry leaves out can survive from before.
    std::fill(std::begin(roiCount), std::end(roiCount), 0);
    int skippedFull = 0;
    for (const QJsonValue& v : rois) {
        const QJsonObject o = v.toObject();
        const int d = o.value(QStringLiteral("detect_index")).toInt();
        const int r = o.value(QStringLiteral("roi_index")).toInt();
        if (!validSlot(d, r))
            continue;
        // Indices are below 100 here, so this limit is reached only when the array repeats some of
        // them.
        if (roiCount[d] >= kRegions) {
            ++skippedFull;
            continue;
        }
        // The kind has to be stored before SetRoiInfo, which chooses the shape array by it.
        roiType[d][r] = SetRoitypeToIndex(o.value(QStringLiteral("roi_type")).toString());
        funcType[d][r] = SetFuncNameToIndex(o.value(QStringLiteral("func_type")).toString());
        SetRoiInfo(d, r, o.value(QStringLiteral("roi_infos")).toArray());
        SetFuncParams(d, r, o.value(QStringLiteral("func_params")).toArray());
        if (d == 0) {
            const int out = o.value(QStringLiteral("roi_out")).toInt();
            roiOut[r] = (out >= 0 && out <= 3) ? out : 0;
        }
        // The count grows by one per accepted entry while the data goes to the entry's own
        // roi_index. The indices of a step must therefore run from 0 without gaps or repeats, as
        // GetAllROIs writes them.
        ++roiCount[d];
    }
    if (skippedFull > 0)
        qWarning() << "camera" << cameraIndex << ":" << skippedFull << "regions beyond" << kRegions
                   << "per step skipped";
}

// ---- Storage ------------------------------------------------------------------

bool CammerSingleton::SaveDatatoDB(QSqlQuery query, QString* error) const
{
    QJsonArray rois;
    GetAllROIs(rois);
    QJsonObject top;
    top.insert(QStringLiteral("rois"), rois);
    const QString text = QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Indented));

    // This is an update and creates nothing, so the row must exist already; LoadDtafromDB inserts
    // it. An update that matches no row still executes without an SQL error, which is why the
    // number of affected rows is checked too. SQLite counts a matched row even if its text stays
    // the same.
    query.prepare(QStringLiteral("update cameraparam set value=? where name=?"));
    query.addBindValue(text);
    query.addBindValue(cameraRowName(cameraIndex));
    QString why;
    if (!query.exec())
        why = query.lastError().text();
    else if (query.numRowsAffected() < 1)
        why = QStringLiteral("no row ") + cameraRowName(cameraIndex);
    else
        return true;
    qWarning().noquote() << "camera" << cameraIndex << "regions not stored:" << why;
    if (error)
        *error = why;
    return false;
}

void CammerSingleton::LoadDtafromDB(QSqlQuery query)
{
    // The list of tables is not read; the query shows whether the database answers. On failure the
    // model is left as it was.
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        qInfo() << "Query execution error:" << query.lastError().text();
        return;
    }
    if (!query.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS cameraparam (name TEXT PRIMARY KEY NOT NULL, value TEXT)"))) {
        qInfo() << "Failed to create table:" << query.lastError().text();
        return;
    }

    const QString row = cameraRowName(cameraIndex);
    // The flag tells a missing row from a row with an empty value, which both give an empty
    // string.
    auto selectValue = [&query, &row](bool* found) {
        query.prepare(QStringLiteral("select value from cameraparam where name=?"));
        query.addBindValue(row);
        *found = query.exec() && query.next();
        return *found ? query.value(0).toString() : QString();
    };

    bool found = false;
    QString text = selectValue(&found);
    // The empty row is inserted before the import because SaveDatatoDB can only update an existing
    // one.
    if (!found) {
        query.prepare(QStringLiteral("insert into cameraparam values(?, '')"));
        query.addBindValue(row);
        if (!query.exec())
            qWarning() << "camera" << cameraIndex << "row not created:" << query.lastError().text();
    }
    // An empty value means that nothing has been stored yet. The imported model is saved and read
    // back as text, so both paths end in the same parsing below. Even a model without regions is
    // saved as a document with an empty "rois" array, so once that save succeeds the import does
    // not run again.
    if (text.isEmpty()) {
        LoadDatafromFile(query);
        SaveDatatoDB(query);
        text = selectValue(&found);
        if (found && text.isEmpty())
            qInfo() << QStringLiteral("camera%1 laod params fail").arg(cameraIndex);
    }

    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject top = doc.object();
    // Without a "rois" entry, as with empty or unreadable text, SetAllROIs is not called and the
    // model keeps its present contents, including what an import has just put there.
    if (top.contains(QStringLiteral("rois")))
        SetAllROIs(top.value(QStringLiteral("rois")).toArray());
}

void CammerSingleton::setDefaultRegion(int step, int region)
{
    // The kind is set first because finishShape switches on it. The slot is not checked here, so
    // callers must pass a valid one; param4 is left unchanged.
    roiType[step][region] = KindRect;
    rects[step][region].rect.setCoords(50, 50, 100, 100);
    funcType[step][region] = 0;
    param1[step][region] = 25;
    param2[step][region] = 100;
    param3[step][region] = 3;
    roiOut[region] = 0;
    finishShape(step, region);
}

void CammerSingleton::LoadDatafromFile(QSqlQuery query)
{
    // The table name is made here from the camera index only.
    const QString table = QStringLiteral("\"cammer%1\"").arg(cameraIndex);
    // The older layout has a row "detect<step>" with the region count and a row
    // "ROI<step>-<region>" with the numbers of one region. Table names cannot be bound like
    // values, so the name is put into the SQL text.
    auto selectValue = [&query, &table](const QString& name, bool* found) {
        query.prepare(QStringLiteral("select value from %1 where name=?").arg(table));
        query.addBindValue(name);
        *found = query.exec() && query.next();
        return *found ? query.value(0).toString() : QString();
    };

    for (int d = 0; d < kSteps; ++d) {
        bool found = false;
        const QString detect = selectValue(QStringLiteral("detect%1").arg(d), &found);
        if (found) {
            roiCount[d] = IntReader(detect).next();
        } else {
            // If the older table does not exist, the queries fail, each step arrives here and the
            // import ends with zero regions.
            roiCount[d] = 0;
            query.prepare(QStringLiteral("insert into %1 values(?, '0')").arg(table));
            query.addBindValue(QStringLiteral("detect%1").arg(d));
            query.exec();
        }
        if (roiCount[d] > kRegions || roiCount[d] < 0) {
            qWarning() << "camera" << cameraIndex << "older parameters: step" << d << "has" << roiCount[d] << "regions";
            // An impossible count empties this step only; the following steps are still imported.
            roiCount[d] = 0;
            if (gpWarnBox) {
                gpWarnBox->setText(gaLanStr[0][currentLanguage()]);
                gpWarnBox->exec();
            }
            continue;
        }

        for (int r = 0; r < roiCount[d]; ++r) {
            const QString value = selectValue(QStringLiteral("ROI%1-%2").arg(d).arg(r), &found);
            if (!found) {
                // A missing row gets the default rectangle, so the count stays valid and later
                // regions keep their indices.
                setDefaultRegion(d, r);
                continue;
            }
            // The order of the calls is the file format, and param3 comes first. "3 25 100 0 1 0 0
            // 50 50 100 100" gives param3 3, param1 25, param2 100, type 0, shape 1 (rectangle),
            // output 0, node count 0 and the corners (50,50) and (100,100).
            IntReader in(value);
            param3[d][r] = in.next();
            param1[d][r] = in.next();
            param2[d][r] = in.next();
            funcType[d][r] = in.next();
            const unsigned shape = in.nextUnsigned();
            const int out = in.next();
            roiOut[r] = (out >= 0 && out <= 3) ? out : 0;
            // Read for each shape kind, even where it is not used, because the geometry starts
            // behind it.
            const int nodeCount = in.next();
            // The low byte is the kind and the next byte the free-hand flag: 258 is 0x102, which
            // gives kind 2, a polygon, with the flag set.
            const int kind = int(shape & 0xFFu);
            const bool freeHand = ((shape >> 8) & 0xFFu) != 0;
            roiType[d][r] = kind;

            switch (kind) {
            case KindRect: {
                // This layout stores two corners, not a corner and an extent as the JSON document
                // does.
                const int x1 = keptX(in.next());
                const int y1 = keptY(in.next());
                const int x2 = keptX(in.next());
                const int y2 = keptY(in.next());
                rects[d][r].rect.setCoords(x1, y1, x2, y2);
                finishShape(d, r);
                break;
            }
            case KindCircle: {
                Circle& c = circles[d][r];
                c.centerX = keptX(in.next());
                c.centerY = keptY(in.next());
                // Both radii share one 32-bit word, the outer in the low half and the inner in the
                // high half: 1310770 is 20 * 65536 + 50, so inner 20 and outer 50. The cast to
                // unsigned keeps the bits of a word written as a negative number.
                const unsigned radii = unsigned(in.next());
                c.radius = int(radii & 0xFFFFu);
                c.innerRadius = int((radii >> 16) & 0xFFFFu);
                c.UpdateRect();
                finishShape(d, r);
                break;
            }
            case KindPolygon: {
                // A polygon without nodes or with more than the slots can hold is replaced by the
                // default rectangle.
                if (nodeCount < 1 || nodeCount > RePolygon::kMaxNodes) {
                    setDefaultRegion(d, r);
                    break;
                }
                RePolygon& poly = polygons[d][r];
                poly.SetHand(freeHand);
                poly.setNodeCount(nodeCount);
                for (int i = 0; i < nodeCount; ++i) {
                    // x and y are read in separate statements because C++ does not fix the order
                    // in which function arguments are evaluated; reading both inside the QPoint
                    // call could exchange them.
                    const int x = keptX(in.next());
                    const int y = keptY(in.next());
                    poly.nodes[i] = QPoint(x, y);
                }
                // Image coordinates and mask follow when the stored document is read back.
                break;
            }
            default:
                break;
            }
        }
    }
}

// ---- Selection snapshot and parameter synchronisation ---------------------------

int CammerSingleton::editStep()
{
    if (!gpVisionHooks)
        return 0;
    const int e = gpVisionHooks->editingStep();
    // An invalid step gives -1, which makes the callers do nothing, whereas missing hooks give
    // step 0.
    return (e >= 0 && e < kSteps) ? e : -1;
}

void CammerSingleton::setSelectRoi(int region)
{
    const int e = editStep();
    // A refused region leaves the previous snapshot in place.
    if (e < 0 || region < 0 || region >= roiCount[e] || region >= kRegions)
        return;
    selRoi = region;
    selFuncType = funcType[e][region];
    selParam1 = param1[e][region];
    selParam2 = param2[e][region];
    selParam3 = param3[e][region];
}

void CammerSingleton::syncParam(int region)
{
    // The region must be the one last given to setSelectRoi in this step, before its parameters
    // were edited, since the change is measured against that snapshot.
    const int e = editStep();
    if (e < 0 || region < 0 || region >= roiCount[e] || region >= kRegions)
        return;
    // Packed parameters use every bit: differences wrap like 32-bit words.
    const unsigned d1 = unsigned(param1[e][region]) - unsigned(selParam1);
    const unsigned d2 = unsigned(param2[e][region]) - unsigned(selParam2);
    const unsigned d3 = unsigned(param3[e][region]) - unsigned(selParam3);
    const int n = std::min(roiCount[e], int(kRegions));
    for (int i = 0; i < n; ++i) {
        // The selected region already holds its new values and is left out. The others get the
        // difference, not the value: if param1 went from 25 to 30, a region of the same type with
        // 40 becomes 45.
        if (i == selRoi || funcType[e][i] != funcType[e][region])
            continue;
        param1[e][i] = int(unsigned(param1[e][i]) + d1);
        param2[e][i] = int(unsigned(param2[e][i]) + d2);
        param3[e][i] = int(unsigned(param3[e][i]) + d3);
    }
    // Renews the snapshot, so a second call without another edit finds differences of 0 and does
    // not apply the same change twice.
    setSelectRoi(region);
}
