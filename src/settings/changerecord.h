#pragma once
// What confirming the settings panel compares between the current set
// (old) and the working copy (new): the differences that decide the
// follow-up work, and the text of the one "set" record of the operation
// log. Pure functions of the two sets and the UI text table.

#include <QString>

class WizardPara;

struct SettingsChanges
{
    bool exposeTime[8] = {};
    bool gain[8] = {};
    bool sharp[8] = {};
    bool contrast[8] = {};
    bool gamma[8] = {};
    bool use0 = false;      // "isUse0"
    bool samePara = false;  // "isSamePara"
    bool leftR = false;     // "isLeftR"
    bool cannyT = false;    // "cannyT"
    bool findShape = false; // "isFindShape" or "angle"
    bool accuracy = false;  // "accuracy" or "zoomLayers"
    bool diffAmpl = false;  // "diffAmpl"
    bool pictures = false;  // "numTemp", "numPicNG" or "numPicOK"
    bool speed = false;
    bool port = false; // "isCom", "isColor" or "isGrayHue"
    bool sysUsage = false;
    bool showManTrig = false;
    bool sysFun = false; // the chosen mode
    bool saveImageDays = false;
    bool useDiskSaveImage = false;
};

SettingsChanges compareSettings(const WizardPara& old, const WizardPara& neu);

// True when the two sets store the same values (their JSON documents are
// equal); then confirming asks nothing and writes no record.
bool sameSettings(const WizardPara& a, const WizardPara& b);

// The record text in language lan: text 235, then one entry per changed
// setting that has one, then the password note when the passwords differ.
// notSaveOkCaption names "isNotSaveOK" (a translated literal of the panel).
QString buildChangeRecord(const WizardPara& old, const WizardPara& neu, int lan, const QString& notSaveOkCaption);
