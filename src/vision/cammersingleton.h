#pragma once
// The region model of one camera: for each of the 8 detection steps up to
// 100 regions, each with a shape, a detection type and four parameters.
//
// One model is one flat record of about 100 MB: every member is a fixed
// array or a scalar, nothing lives on the heap, and two models are copied
// and compared as one block, including slots beyond the region counts and
// the owner and camera index. Therefore:
//  - the class is trivially copyable (no user-written copy or destructor,
//    no virtual functions) and has no hidden padding;
//  - it is zero-filled when allocated; always create it with new, never on
//    the stack.
// Nearly all of the block is polygon node slots, which are never written
// until a polygon uses them (see RePolygon), so a model costs memory only
// for what it holds. copyFrom and sameAs give the results of a block copy
// and a block comparison while touching only the slots in use; a plain
// assignment of one model to another would touch all of it.
// It is used on the GUI thread only.

#include <QJsonArray>
#include <QSqlQuery>
#include <QString>
#include <cstddef>

#include "vision/circle.h"
#include "vision/polygon.h"
#include "vision/rect.h"

class CammerWidget;

class CammerSingleton
{
public:
    static constexpr int kSteps = 8;
    static constexpr int kRegions = 100;

    // Shape kinds (roiType).
    enum
    {
        KindRect = 1,
        KindPolygon = 2,
        KindCircle = 4,
        KindHand = 258
    };

    // An empty model: no regions, everything zero, shapes empty.
    CammerSingleton(CammerWidget* owner, int cameraIndex);

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    // Shape kind <-> its name in the document ("rect", "polygon", "circle",
    // "hand"); unknown kinds are named "rect", unknown names give 1.
    static QString GetRoitypeFromIndex(int kind);
    static int SetRoitypeToIndex(const QString& name);
    // Detection type <-> its name in the UI language in force. Names of the
    // other UI languages are recognised too; unknown names give 0.
    static QString GetFuncNameFromIndex(int type);
    static int SetFuncNameToIndex(const QString& name);

    // Geometry of one region as stored in the document.
    QJsonArray GetRoiInfo(int step, int region) const;
    // Reads the geometry; roiType[step][region] must hold the kind already.
    // Rebuilds image coordinates and the owner's mask of the region.
    void SetRoiInfo(int step, int region, const QJsonArray& info);
    QJsonArray GetFuncParams(int step, int region) const;
    void SetFuncParams(int step, int region, const QJsonArray& params);
    // Appends one object per region of every step.
    void GetAllROIs(QJsonArray& rois) const;
    // Replaces the regions of every step by those of the array.
    void SetAllROIs(const QJsonArray& rois);

    // Stores the model in PARAM.db table cameraparam, row "camera<index>".
    // False when the row was not written (error, when given, says why).
    bool SaveDatatoDB(QSqlQuery query, QString* error = nullptr) const;
    // Loads the model from that row, importing the older layout while the
    // row is empty.
    void LoadDtafromDB(QSqlQuery query);
    // Imports the older table "cammer<index>".
    void LoadDatafromFile(QSqlQuery query);

    // Block copy of `other` (every member, the owner and camera index too)
    // and block comparison with it.
    void copyFrom(const CammerSingleton& other);
    bool sameAs(const CammerSingleton& other) const;
    // The same regions as `other` as far as they are stored and detected:
    // the counts and, for every region in use, its kind, function,
    // parameters, output choice and the geometry of its shape. Selection
    // marks, handles and the editor's selection snapshot do not count.
    bool sameRegions(const CammerSingleton& other) const;

    // Selection snapshot of the region editor's current step.
    void setSelectRoi(int region);
    // Carries the parameter change of `region` since its snapshot over to
    // every other region of the same detection type in the editor's step.
    void syncParam(int region);

    int roiCount[kSteps];
    int param1[kSteps][kRegions];
    int param2[kSteps][kRegions];
    int param3[kSteps][kRegions];
    int param4[kSteps][kRegions];
    int funcType[kSteps][kRegions];
    ClustomRect rects[kSteps][kRegions];
    Circle circles[kSteps][kRegions];
    RePolygon polygons[kSteps][kRegions];
    int roiType[kSteps][kRegions];
    int roiOut[kRegions]; // output choice 0..3 of the regions of step 0
    int selRoi;
    int selFuncType;
    int selParam1;
    int selParam2;
    int selParam3;
    int cameraIndex;
    CammerWidget* owner; // the camera view holding this model (not owned)

private:
    void finishShape(int step, int region);
    void setDefaultRegion(int step, int region);
    static int editStep();
};
