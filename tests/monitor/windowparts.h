#pragma once
// Pieces the window tests share: the failure-image buffers lent to a window
// with cameras, the operation log's connection closed after a window, and
// a white-area region taught on every camera.
#include <QSize>
#include <QSqlDatabase>
#include <memory>
#include <vector>

#include "core/failimages.h"
#include "core/main.h"
#include "monitor/mojuwizard.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"

namespace WindowParts {

using Buffers = std::vector<std::unique_ptr<unsigned char[]>>;

// Lends a colour buffer of `frame` to every failure-image slot of the
// cameras below `cameras` (all detections, NG and OK).
inline void lendFailBuffers(Buffers& buffers, QSize frame, int cameras = numCamera)
{
    for (int c = 0; c < cameras; ++c)
        for (int d = 0; d < 8; ++d)
            for (int k = 0; k < 2; ++k) {
                buffers.push_back(std::make_unique<unsigned char[]>(size_t(frame.width() * frame.height() * 4)));
                gpFailImage[c][d][k] = buffers.back().get();
            }
}

// Takes every lent buffer back.
inline void returnFailBuffers(Buffers& buffers)
{
    for (auto& a : gpFailImage)
        for (auto& b : a)
            b[0] = b[1] = nullptr;
    buffers.clear();
}

// Closes the window's operation-log connection, so the next window opens
// its own installation's RECORD.db.
inline void closeRecordConnection()
{
    if (QSqlDatabase::contains(QStringLiteral("dbRecord"))) {
        QSqlDatabase::database(QStringLiteral("dbRecord"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("dbRecord"));
    }
}

// A white-area region over the whole frame of every camera's live model at
// `step`: NG when more than 10 pixels are at or above 200.
inline void teachWhiteArea(MoJuWizard& win, int step, QSize frame)
{
    for (int c = 0; c < numCamera; ++c) {
        CammerWidget& v = *win.camWidgets[c];
        CammerSingleton& m = *v.liveModel;
        const int r = m.roiCount[step]++;
        m.roiType[step][r] = CammerSingleton::KindRect;
        m.funcType[step][r] = 5;
        m.param1[step][r] = 200;
        m.param2[step][r] = 10;
        ClustomRect& rect = m.rects[step][r];
        rect.rect.setCoords(0, 0, frame.width() - 1, frame.height() - 1);
        rect.setShowA(1.0f, 1.0f);
        rect.setImageRect();
        v.roiMask[step][r] = rect.UpdateMask();
        v.recong->VarTrain(step);
    }
}

} // namespace WindowParts
