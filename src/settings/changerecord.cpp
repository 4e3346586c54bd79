/*
 * Compares two sets of settings in three independent ways. compareSettings() fills flags field by
 * field, sameSettings() compares the JSON form of both sets, and buildChangeRecord() writes a text
 * with an entry for each difference it looks at. The flags and the record have their own
 * hand-written lists of fields, so a new setting must be added to each list that should notice it.
 * RecordBuilder collects the text in one language.
 */
#include "settings/changerecord.h"

#include <QJsonObject>

#include "core/main.h"
#include "core/wizardpara.h"

namespace {

// fromTo(), onOff() and own() add nothing when the two values are equal, so the caller passes
// settings without checking them first. The order of the calls is the order of the entries.
class RecordBuilder
{
public:
    RecordBuilder(int lan) : mLan(lan), mText(text(235)) {}

    // Both id and mLan must be valid indexes of gaLanStr.
    QString text(int id) const { return gaLanStr[id][mLan]; }

    // Form 245: ", %1 is changed from %2 to %3".
    void fromTo(int oldValue, int newValue, const QString& caption)
    {
        // Each arg() fills the lowest place number left, so the order is caption, old, new.
        // Caption Speed with 3 and 5 reads ", Speed is changed from 3 to 5".
        if (oldValue != newValue)
            mText += text(245).arg(caption).arg(oldValue).arg(newValue);
    }
    void fromTo(int oldValue, int newValue, int captionId) { fromTo(oldValue, newValue, text(captionId)); }

    // Form 240: ", %1 is changed to " and active / deactive.
    void onOff(int oldValue, int newValue, const QString& caption, int onId = 250, int offId = 251)
    {
        // The word depends on newValue alone: 0 takes offId, another value onId. A change from 1
        // to 2 therefore still makes an entry, with the onId word.
        if (oldValue != newValue)
            mText += text(240).arg(caption) + text(newValue != 0 ? onId : offId);
    }
    void onOff(int oldValue, int newValue, int captionId) { onOff(oldValue, newValue, text(captionId)); }

    // An entry with its own text holding %1 (a name) and the two values.
    void own(int oldValue, int newValue, int formId, const QString& name)
    {
        if (oldValue != newValue)
            mText += text(formId).arg(name).arg(oldValue).arg(newValue);
    }

    void append(const QString& s) { mText += s; }
    QString result() const { return mText; }

private:
    // Must stay declared before mText: members are initialized in this order, and text(235)
    // already reads mLan.
    int mLan;
    QString mText;
};

} // namespace

// All flags false does not mean equal sets: a changed inTime, for example, raises none.
SettingsChanges compareSettings(const WizardPara& o, const WizardPara& n)
{
    SettingsChanges c;
    for (int k = 0; k < 8; ++k) {
        c.exposeTime[k] = o.exposeTime[k] != n.exposeTime[k];
        c.gain[k] = o.gain[k] != n.gain[k];
        c.sharp[k] = o.sharp[k] != n.sharp[k];
        c.contrast[k] = o.contrast[k] != n.contrast[k];
        c.gamma[k] = o.gamma[k] != n.gamma[k];
    }
    c.use0 = o.isUse0 != n.isUse0;
    c.samePara = o.isSamePara != n.isSamePara;
    c.leftR = o.isLeftR != n.isLeftR;
    c.cannyT = o.cannyT != n.cannyT;
    c.findShape = o.isFindShape != n.isFindShape || o.angle != n.angle;
    c.accuracy = o.accuracy != n.accuracy || o.zoomLayers != n.zoomLayers;
    c.diffAmpl = o.diffAmpl != n.diffAmpl;
    c.pictures = o.numTemp != n.numTemp || o.numPicNG != n.numPicNG || o.numPicOK != n.numPicOK;
    c.speed = o.speed != n.speed;
    c.port = o.isCom != n.isCom || o.isColor != n.isColor || o.isGrayHue != n.isGrayHue;
    c.sysUsage = o.sysUsage != n.sysUsage;
    c.showManTrig = o.isShowManTrig != n.isShowManTrig;
    c.sysFun = o.sysFunSaved != n.sysFunSaved;
    c.saveImageDays = o.saveImageDays != n.saveImageDays;
    c.useDiskSaveImage = o.isUseDiskSaveImage != n.isUseDiskSaveImage;
    return c;
}

bool sameSettings(const WizardPara& a, const WizardPara& b)
{
    // Only what GetParamstoJson() writes counts: a field it leaves out can differ while the sets
    // still compare equal.
    QJsonObject ja;
    QJsonObject jb;
    a.GetParamstoJson(ja);
    b.GetParamstoJson(jb);
    return ja == jb;
}

// Works without compareSettings(), and the two cover different fields. A change of accuracy or
// saveImageDays raises a flag there but has no entry here, so the result can be text 235 alone.
QString buildChangeRecord(const WizardPara& o, const WizardPara& n, int lan, const QString& notSaveOkCaption)
{
    RecordBuilder r(lan);
    // Both delays share form 236; the name tells them apart, text 263 for index 0 and text 264 for
    // index 1.
    r.own(o.trigInDelay[0], n.trigInDelay[0], 236, r.text(263));
    r.own(o.trigInDelay[1], n.trigInDelay[1], 236, r.text(264));
    r.own(o.reCheckTimes[1], n.reCheckTimes[1], 239, r.text(264));
    r.fromTo(o.defect_minWH, n.defect_minWH, 22);
    r.fromTo(o.defect_areaMin, n.defect_areaMin, 24);
    r.onOff(o.isHalfAuto, n.isHalfAuto, 174);
    r.onOff(o.isUse0, n.isUse0, 175);
    r.onOff(o.isFindShape, n.isFindShape, 176);
    r.onOff(o.isSamePara, n.isSamePara, 177);
    r.onOff(o.isUpdateTemp, n.isUpdateTemp, 400);
    for (int k = 0; k < 8; ++k) {
        // The arrays count from 0, the record from 1: index 2 is written as 3.
        const QString camera = QString::number(k + 1);
        r.own(o.exposeTime[k], n.exposeTime[k], 237, camera);
        r.own(o.gain[k], n.gain[k], 238, camera);
        r.own(o.sharp[k], n.sharp[k], 246, camera);
        r.own(o.contrast[k], n.contrast[k], 247, camera);
        r.own(o.gamma[k], n.gamma[k], 365, camera);
    }
    r.fromTo(o.speed, n.speed, 244);
    r.onOff(o.isColor, n.isColor, 270);
    r.onOff(o.isGrayHue, n.isGrayHue, 271);
    r.onOff(o.isImageNormalize, n.isImageNormalize, 582);
    r.onOff(o.isAutoWDR, n.isAutoWDR, 388);
    r.onOff(o.sysUsage, n.sysUsage, 519);
    r.onOff(o.isUseTempMatch, n.isUseTempMatch, 196);
    r.onOff(o.isUseThreshold, n.isUseThreshold, 197);
    r.onOff(o.isUseIngore, n.isUseIngore, 198);
    r.onOff(o.isUseFindShape, n.isUseFindShape, 199);
    r.onOff(o.isShowAll, n.isShowAll, 200);
    r.onOff(o.isUseBlackArea, n.isUseBlackArea, 390);
    r.onOff(o.isUseWhiteArea, n.isUseWhiteArea, 391);
    r.onOff(o.isUseWhiteNumber, n.isUseWhiteNumber, 520);
    r.onOff(o.isUseBlackNumber, n.isUseBlackNumber, 625);
    r.onOff(o.isUseSURF, n.isUseSURF, 397);
    r.fromTo(o.isCom, n.isCom, 269);
    r.fromTo(o.inTime, n.inTime, 336);
    r.fromTo(o.preCut, n.preCut, 166);
    r.fromTo(o.pulse0, n.pulse0, 168);
    r.fromTo(o.pulse1, n.pulse1, 169);
    // Goes through fromTo(), as the next one does, so the record shows the numbers instead of
    // active or deactive.
    r.fromTo(o.isUseBackIn, n.isUseBackIn, 203);
    r.fromTo(o.isUseBackOut, n.isUseBackOut, 334);
    r.fromTo(o.trigOut[0], n.trigOut[0], 273);
    r.fromTo(o.trigOut[1], n.trigOut[1], 274);
    r.fromTo(o.trigOut[2], n.trigOut[2], 275);
    r.fromTo(o.trigOut[3], n.trigOut[3], 281);
    // No text names the mould selection; the mode combo's own label for
    // "All molds" is the nearest, so the entry names the two mould texts.
    r.fromTo(o.isLeftR, n.isLeftR, r.text(376) + QLatin1Char('/') + r.text(377));
    r.onOff(o.isCloseCut, n.isCloseCut, 178);
    // Uses its own pair of words, text 252 for non-zero and 253 for 0. The overload with a caption
    // number cannot take them, so the caption is looked up here.
    r.onOff(o.isCloseAllow, n.isCloseAllow, r.text(179), 252, 253);
    r.onOff(o.isNG0NoCut, n.isNG0NoCut, 192);
    r.onOff(o.isNG0Pulse, n.isNG0Pulse, 190);
    r.onOff(o.isNG1Pulse, n.isNG1Pulse, 659);
    r.onOff(o.isClosePulse, n.isClosePulse, 193);
    r.onOff(o.isSafeDoorDealAlarm, n.isSafeDoorDealAlarm, 195);
    r.onOff(o.isAllSafeDoor, n.isAllSafeDoor, 265);
    r.onOff(o.isNG1OK2, n.isNG1OK2, 202);
    r.fromTo(o.numTemp, n.numTemp, 185);
    r.fromTo(o.numPicNG, n.numPicNG, 186);
    r.fromTo(o.numPicOK, n.numPicOK, 187);
    r.fromTo(o.diffAmpl, n.diffAmpl, 188);
    r.fromTo(o.cannyT, n.cannyT, 213);
    r.fromTo(o.pydNum, n.pydNum, 243);
    r.fromTo(o.minSpot, n.minSpot, 181);
    r.fromTo(o.angle, n.angle, 403);
    r.onOff(o.isNotSaveOK, n.isNotSaveOK, notSaveOkCaption);
    r.onOff(o.isPswUsed, n.isPswUsed, 170);
    // Records only that the password changed; neither value is written into the text.
    if (o.passwordBytes() != n.passwordBytes())
        r.append(r.text(249));
    return r.result();
}
