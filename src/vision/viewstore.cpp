// The region editor's edits put in force once stored: the edited regions in
// PARAM.db, the edited ignore masks in their files, and the copy of the
// steps that share parameters. What the detection uses is always what the
// disk holds; the editor keeps the edits that were not stored.
#include <cstring>
#include <memory>

#include "core/main.h"
#include "core/wizardpara.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/roiediting.h"

namespace {

using Masks = cv::Mat[CammerSingleton::kRegions];

const WizardPara& para()
{
    static const WizardPara kDefaults;
    return gpWPara ? *gpWPara : kDefaults;
}

// A region model with its masks, beside the live one until it is stored.
struct RegionSet
{
    std::unique_ptr<CammerSingleton> model;
    std::unique_ptr<Masks[]> masks{new Masks[CammerSingleton::kSteps]};

    RegionSet(const CammerSingleton& from, const cv::Mat (*masksFrom)[CammerSingleton::kRegions])
        : model(new CammerSingleton(from.owner, from.cameraIndex))
    {
        model->copyFrom(from);
        for (int d = 0; d < CammerSingleton::kSteps; ++d)
            for (int r = 0; r < CammerSingleton::kRegions; ++r)
                masks[d][r] = masksFrom[d][r];
    }
};

} // namespace

unsigned char* CammerWidget::editedIgnore(int d)
{
    if (d < 0 || d > 7 || !ignoreMask[d] || !editIgnoreMask[d])
        return nullptr;
    if (!ignoreEdited[d]) {
        std::memcpy(editIgnoreMask[d], ignoreMask[d], size_t(pixelCount));
        ignoreEdited[d] = true;
    }
    return editIgnoreMask[d];
}

const unsigned char* CammerWidget::shownIgnore(int d) const
{
    if (d < 0 || d > 7)
        return nullptr;
    return ignoreEdited[d] ? editIgnoreMask[d] : ignoreMask[d];
}

bool CammerWidget::ignoreEditsDiffer() const
{
    for (int d = 0; d < 8; ++d)
        if (ignoreEdited[d] && ignoreMask[d] && editIgnoreMask[d] &&
            std::memcmp(ignoreMask[d], editIgnoreMask[d], size_t(pixelCount)) != 0)
            return true;
    return false;
}

void CammerWidget::putRegionsInForce(const CammerSingleton& model, const cv::Mat (*masks)[100])
{
    liveModel->copyFrom(model);
    for (int d = 0; d < CammerSingleton::kSteps; ++d)
        for (int r = 0; r < CammerSingleton::kRegions; ++r)
            roiMask[d][r] = masks[d][r];
}

CammerWidget::EditsStored CammerWidget::storeEdits(bool copyShared, QSqlQuery query)
{
    EditsStored out;
    if (!liveModel || !editModel)
        return out;
    RegionSet next(*editModel, roiMask);
    editedMasksInto(next.masks.get());
    if (copyShared)
        roiedit::copySharedSteps(*next.model, next.masks.get(), para().sysFun);

    const bool regionEdits = !next.model->sameRegions(*liveModel);
    if (regionEdits) {
        QString why;
        if (!next.model->SaveDatatoDB(query, &why)) {
            out.failed = QStringLiteral("PARAM.db (") + why + QLatin1Char(')');
            return out;
        }
        out.regions = true;
    }
    QList<int> written;
    bool whole = true;
    for (int d = 0; d < 8 && whole; ++d) {
        if (!ignoreEdited[d] || !ignoreMask[d] ||
            std::memcmp(ignoreMask[d], editIgnoreMask[d], size_t(pixelCount)) == 0)
            continue;
        if (storeIgnoreMask(d, editIgnoreMask[d])) {
            written << d;
        } else {
            whole = false;
            out.failed = notStored(d, QStringLiteral("ignorepoint.bmp"));
        }
    }
    if (!whole) {
        // All or nothing: what this store wrote goes back to what is in force.
        if (out.regions && liveModel->SaveDatatoDB(query))
            out.regions = false;
        for (int i = int(written.size()) - 1; i >= 0; --i)
            if (storeIgnoreMask(written.at(i), ignoreMask[written.at(i)]))
                written.removeAt(i);
    }

    // In force: what the disk holds now.
    if (out.regions || (!regionEdits && whole))
        putRegionsInForce(*next.model, next.masks.get());
    for (int d : qAsConst(written))
        std::memcpy(ignoreMask[d], editIgnoreMask[d], size_t(pixelCount));
    out.masks = !written.isEmpty();
    out.whole = whole;
    if (whole && copyShared) {
        editModel->copyFrom(*liveModel);
        BackMask();
    }
    return out;
}

bool CammerWidget::storeSharedCopy(QSqlQuery query, QString* why)
{
    if (!liveModel)
        return false;
    RegionSet next(*liveModel, roiMask);
    roiedit::copySharedSteps(*next.model, next.masks.get(), para().sysFun);
    if (!next.model->SaveDatatoDB(query, why))
        return false;
    putRegionsInForce(*next.model, next.masks.get());
    return true;
}
