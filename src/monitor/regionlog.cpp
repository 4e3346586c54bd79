/*
 * Turns the differences between two CammerSingleton models into readable log records.
 * regionChanges walks the steps and region slots of both and builds messages for slots added,
 * removed or changed, each under a heading with camera and step. All wording but one function name
 * goes through tx, which reads the language gLan selects at that moment, so finished records keep
 * that language. Both models are only read.
 */
#include "monitor/regionlog.h"

#include <QCoreApplication>

#include "core/main.h"
#include "vision/cammersingleton.h"

namespace {

// Values as stored in funcType; they also index kTextIds in regionFunctionName, so the two must
// stay in step.
enum Function
{
    Defect = 0,
    Spot = 1,
    IgnoreArea = 2,
    Position = 3
};

// The id is not checked here, so callers must pass one the text table has.
QString tx(int id)
{
    return gaLanStr[id][gLan];
}

QString stepName(int step, int sysFun)
{
    if (sysFun == 1 || sysFun == 2)
        return tx(372 + step);
    if (sysFun == 3)
        return tx(477 + step);
    return tx(263 + step);
}

QString shapeName(int type)
{
    if (type == CammerSingleton::KindRect)
        return tx(74);
    if (type == CammerSingleton::KindCircle)
        return tx(75);
    return tx(76);
}

QString addedFunctionText(const CammerSingleton& m, int d, int r)
{
    const int p1 = m.param1[d][r], p2 = m.param2[d][r], p3 = m.param3[d][r];
    switch (m.funcType[d][r]) {
    case Defect:
        // Chained arg() fills the lowest-numbered marker left: the text takes the first parameter,
        // then the third, then the second.
        return tx(78).arg(p1).arg(p3).arg(p2);
    case Spot:
        return tx(77).arg((p3 >> 8) & 0xFF).arg(p3 & 0xFF).arg(p1).arg(p2);
    case IgnoreArea:
        return tx(17);
    case Position:
        return tx(79).arg(p1).arg(p2).arg(p3);
    default:
        return QString();
    }
}

// The shape's stored geometry differs; a selection mark does not count.
bool shapeChanged(const CammerSingleton& o, const CammerSingleton& n, int d, int r)
{
    switch (n.roiType[d][r]) {
    case CammerSingleton::KindRect:
        return !o.rects[d][r].sameGeometry(n.rects[d][r]);
    case CammerSingleton::KindCircle:
        return !o.circles[d][r].sameGeometry(n.circles[d][r]);
    default:
        return !o.polygons[d][r].sameGeometry(n.polygons[d][r]);
    }
}

// One "from %1 to %2" piece when the values differ; marks the change.
QString piece(int id, int oldValue, int newValue, bool& changed)
{
    if (oldValue == newValue)
        return QString();
    // Only ever set, never cleared, so one flag collects the result of several pieces whatever
    // order the compiler evaluates them in.
    changed = true;
    return tx(id).arg(oldValue).arg(newValue);
}

// The message of a region present before and after, empty when none is due.
QString changedMessage(const CammerSingleton& o, const CammerSingleton& n, int d, int r, bool& position)
{
    const bool shape = shapeChanged(o, n, d, r);
    const int oldFunc = o.funcType[d][r], newFunc = n.funcType[d][r];
    QString funcPart;
    if (oldFunc == newFunc) {
        funcPart = tx(84);
    } else {
        funcPart = tx(82) + regionFunctionName(oldFunc) + tx(83);
        position = position || oldFunc == Position;
    }
    const int o1 = o.param1[d][r], o2 = o.param2[d][r], o3 = o.param3[d][r];
    const int n1 = n.param1[d][r], n2 = n.param2[d][r], n3 = n.param3[d][r];
    bool changed = false;
    QString paraPart;
    switch (newFunc) {
    case Defect:
        paraPart = tx(97).arg(piece(94, o1, n1, changed), piece(95, o2, n2, changed), piece(96, o3, n3, changed));
        break;
    case Spot:
        // The third parameter packs two values, one per byte, compared separately: 2580 (10 and
        // 20) becoming 2590 (10 and 30) reports only the low byte, from 20 to 30.
        paraPart =
            tx(89).arg(piece(85, (o3 >> 8) & 0xFF, (n3 >> 8) & 0xFF, changed), piece(86, o3 & 0xFF, n3 & 0xFF, changed),
                       piece(87, o1, n1, changed), piece(88, o2, n2, changed));
        break;
    case Position:
        position = true;
        paraPart = tx(93).arg(piece(90, o1, n1, changed), piece(91, o2, n2, changed), piece(92, o3, n3, changed));
        break;
    case IgnoreArea:
        paraPart = tx(17);
        break;
    default:
        break;
    }
    if (!shape && !changed)
        return QString();
    return tx(99).arg(shapeName(n.roiType[d][r])).arg(r + 1).arg(funcPart, paraPart, shape ? tx(98) : QString());
}

} // namespace

QString regionFunctionName(int func)
{
    // Text id by function number, -1 where there is none: 3 gives text 21, 5 gives an empty
    // string.
    static const int kTextIds[] = {25, 15, 17, 21, -1, -1, -1, 521, 626};
    // Tested before the range check, since 9 lies past the table's last index, 8, and would come
    // back empty.
    if (func == 9)
        return QCoreApplication::translate("QWidget", "颜色斑点");
    if (func < 0 || func >= int(sizeof(kTextIds) / sizeof(kTextIds[0])) || kTextIds[func] < 0)
        return QString();
    return tx(kTextIds[func]);
}

RegionChanges regionChanges(const CammerSingleton& oldModel, const CammerSingleton& newModel, int camera, int steps,
                            int sysFun)
{
    // positionTouched is shared by all steps and only ever raised: it ends true once a compared
    // slot has the function Position in either model.
    RegionChanges out;
    for (int d = 0; d < steps && d < CammerSingleton::kSteps; ++d) {
        const QString head = tx(73).arg(camera + 1).arg(stepName(d, sysFun));
        // A stored count outside the range is clamped, so -1 counts as no regions and the slot
        // loop stays below kRegions.
        const int oldCount = qBound(0, oldModel.roiCount[d], CammerSingleton::kRegions);
        const int newCount = qBound(0, newModel.roiCount[d], CammerSingleton::kRegions);
        const int m = qMax(oldCount, newCount);
        // Regions are matched by slot number, not by content. With 3 before and 5 after, slots 0
        // to 2 are compared and slots 3 and 4 are reported as added, numbered 4 and 5 for the
        // reader.
        for (int r = 0; r < m; ++r) {
            QString message;
            if (r >= oldCount) {
                message =
                    tx(80).arg(shapeName(newModel.roiType[d][r])).arg(r + 1).arg(addedFunctionText(newModel, d, r));
                out.positionTouched = out.positionTouched || newModel.funcType[d][r] == Position;
            } else if (r >= newCount) {
                message = tx(81)
                              .arg(shapeName(oldModel.roiType[d][r]))
                              .arg(r + 1)
                              .arg(regionFunctionName(oldModel.funcType[d][r]));
                out.positionTouched = out.positionTouched || oldModel.funcType[d][r] == Position;
            } else {
                message = changedMessage(oldModel, newModel, d, r, out.positionTouched);
            }
            if (!message.isEmpty())
                out.records << head + message;
        }
    }
    return out;
}
