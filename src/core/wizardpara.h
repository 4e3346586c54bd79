#pragma once
// The system parameter set. One plain record of integers (flags are 0 or
// 1), per-camera and per-detection arrays of 8, the parameter-lock password
// and the current parameter group. Two instances live for the whole run,
// both owned by ParameterManager: gpWPara (read by everybody) and
// gpWParaBak (the working copy of the settings pages).
//
// The fields are public and keep their order; a set is copied as a whole.
// Fields that have no stated default are zero-filled so that a fresh set
// never holds garbage.

#include <QDir>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

class WizardPara
{
public:
    WizardPara();
    ~WizardPara();
    WizardPara(const WizardPara&) = default;
    WizardPara& operator=(const WizardPara&) = default;

    int trigInDelay[9] = {};                        // detection delay per step, 0.1 s; entry 8 stored only
    int reCheckTimes[2] = {};                       // re-check counts; entry 1 is the edited one
    int defect_minWH = 0;                           // filter size of template detection
    int defect_areaMin = 0;                         // area limit of template detection
    int isHalfAuto = 0;                             // semi-automatic: second step triggered by input 3
    int detectEnable[8] = {0, 1, 0, 0, 0, 0, 0, 0}; // derived: step i in use
    int isSamePara = 0;                             // product and mold detection share parameters
    int isFindShape = 0;                            // position the image by shape matching
    int isPswUsed = 0;                              // password protection of guarded actions
    int isUpdateTemp = 0;                           // templates update automatically
    int isUse0 = 0;                                 // product detection (step 1) in use
    int exposeTime[8] = {};                         // per camera
    int gain[8] = {};                               // per camera
    int sharp[8] = {};                              // per camera
    int contrast[8] = {};                           // per camera
    int gamma[8] = {};                              // per camera
    int speed = 0;                                  // camera speed setting for all cameras
    int isAutoWDR = 0;                              // wide dynamic range
    int isHMirror[8] = {};                          // horizontal mirroring per camera
    int isVMirror[8] = {};                          // vertical mirroring per camera
    int isColor = 0;                                // colour cameras
    int isGrayHue = 0;                              // grey channel instead of colour
    int sysUsage = 0;                               // external trigger
    int isAlarmStopUpdate = 0;                      // live image stops refreshing after an alarm
    int isTimeTrig = 0;                             // timed detection on continuous acquisition
    int isShowAll = 0;                              // regions' own limits replace the global ones
    int isUseTempMatch = 0;                         // detection type: template (defect)
    int isUseThreshold = 0;                         // detection type: spot
    int isUseIngore = 0;                            // ignore-area algorithm
    int isUseFindShape = 0;                         // manually edited positioning area
    int isUseBlackArea = 0;                         // detection type: black area
    int isUseWhiteArea = 0;                         // detection type: white area
    int isUseWhiteNumber = 0;                       // detection type: white number
    int isUseBlackNumber = 0;                       // detection type: black number
    int isUseSURF = 0;                              // detection type: similarity
    int isImageNormalize = 0;                       // normalise grey image to template brightness
    int isUseColorSpot = 0;                         // detection type: colour spot
    int pulse0 = 0;                                 // ejector-permit pulse, 0.1 s
    int pulse1 = 0;                                 // clamp-permit pulse, 0.1 s
    int pulse3 = 0;                                 // pulse of output 4, 0.1 s
    int inTime = 0;                                 // input time-out, s
    int minInTime = 0;                              // input debounce, 0.1 s
    int preCut = 0;                                 // early cut of the clamp permit, 0.1 s
    int ignoreInput2Times = 0;                      // ignored edges of input 3
    int productAlarmCount = 0;                      // product alarm limit, 0 = off
    int isUseBackIn = 0;                            // 0 off, else input (from 1) that input 4 is ORed into
    int isUseBackOut = 0;                           // 0 off, else output (from 1) that output 4 follows
    int detectTrigin[8] = {}; // derived: trigger input per step (from 0), -1 none, 255 either half
    int trigIn[8] = {};       // input inversion; never stored, always 0
    int trigOut[9] = {};      // output inversion per output
    int isCloseAllow = 0;
    int isCloseCut = 0;
    int isNG0NoCut = 0;
    int isNG0Pulse = 0;
    int isNG1Pulse = 0;
    int isClosePulse = 0;
    int isThimblePulse = 0;
    int isSafeDoorDealAlarm = 0;
    int isAllSafeDoor = 0;
    int isNG1OK2 = 0;
    int isNG0CutT = 0;
    int isNG1CutT = 0;
    int isSafeAlarmDetect1 = 0;
    int isNGAlarmPulse1 = 0;
    int isInput4NocheckCur = 0;
    int isOK0NotStop = 0;
    int isInputRecheck = 0;
    int isShieldAlarm = 0; // the alarm output is never switched on
    int isCom = 0;         // n of "/dev/ttyS%1" of the IO board
    int sysFun = 0;        // working mode in force (0..3); read by everybody
    int sysFunSaved = 0;   // working mode that is saved; edited by the settings page
    int isLeftR = 0;       // modes 1, 2: 0 first half, 1 second half, 2/3 both
    int cannyT = 0;        // shape matching: <= 8000 margin, 8001..8255 threshold
    int numTemp = 0;       // maximum templates per detection
    int numPicNG = 0;      // NG images kept per folder
    int numPicOK = 0;      // OK images kept per folder
    int pydNum = 0;        // screen-off seconds, 0 = never
    int diffAmpl = 0;      // grey matcher training parameter
    int accuracy = 5;      // shape-matching accuracy
    int zoomLayers = 5;    // shape-matching pyramid levels
    int angle = 0;         // shape-matching angle range, degrees
    int minSpot = 0;       // filter size of the threshold detections
    int isShowFactory = 0;
    int isShowManTrig = 0;
    int isSignalSeparation = 0; // special feature
    int isAddAllCameraTemp = 0; // special feature: template added for all cameras
    int isSeparateSampling = 0; // special feature
    int isAddNGTemps[8] = {};   // special feature: template verdict inverted per step
    int isUseStatistics = 0;    // special feature: production statistics
    int isCameraDisconnect = 0; // special feature: own warning box for a lost camera
    int isContinueDraw = 0;
    int isRectToPolygon = 0;
    int isContinueCopy = 0;
    int isUseMScale = 0; // special feature: zoom slider in single-camera view
    int isDrawPolygonOpen = 0;
    int isNotSaveOK = 0;        // OK images are not saved
    char password[100] = {};    // parameter-lock password, NUL-terminated (set by the constructor)
    int saveImageDays = 31;     // days kept images are copied and kept
    int isDiskLostAlarm = 0;    // alarm when the USB disk is missing
    int isUseDiskSaveImage = 0; // kept images are copied to a USB disk
    int defectSensitivity = 45;
    int defectSensitivityMin = 0;
    int defectSensitivityMax = 255;
    int detectNum = 2;           // mode 3: number of detection steps
    int CurOutDetectNo[8] = {};  // mode 3: IO row per step, -1 unused
    int CurDetectTrigin[8] = {}; // mode 3: per IO row, index into TriginNo
    int CutOutputMode[8] = {};   // mode 3: per IO row, cut mode
    int detectOutNo[8] = {};     // derived: mode 3 copy of CurOutDetectNo
    int InputName[8] = {};       // mode 3: index into gInName
    int OutputName[8] = {};      // mode 3: index into gOutName
    int ioDetectNum = 0;         // derived: detections shown by the IO status bar
    int isOrderdetect = 0;       // mode 3: detections in fixed order
    QString groupName;           // current parameter group
    QDir paraGroupDir;           // "./paraGroup" once updateGroupName has run
    int groupIndex = 0;          // index of the current group, from "sysadd.txt"

    // Range repair and the values derived from the working mode. Run once
    // per load, right after SetParamfromJson.
    void CheckParamRange();
    QString getCurGroupName() const;

    // The JSON document.
    void GetParamstoJson(QJsonObject& json) const;
    void SetParamfromJson(QJsonObject json);

    // Loading and saving through PARAM.db. LoadDatafromDB returns false when
    // the stored set cannot be read (a statement failed: `error`, when
    // given, says why; or the stored document is no JSON object): the set
    // is then left as it was, never loaded from nothing. The older layout's
    // import and its save are one transaction. SaveDatatoDB
    // returns whether the row was written (error, when given, says why not)
    // and stores `language` as the UI language (-1: gLan, the one in force).
    bool Init(QSqlQuery query, QSqlError* error = nullptr);
    bool LoadDatafromDB(QSqlQuery query, QSqlError* error = nullptr);
    void LoadDatafromFile(QSqlQuery query);
    bool SaveDatatoDB(QSqlQuery query, QString* error = nullptr, int language = -1) const;
    // SaveDatatoDB on `query` itself: its lastError() tells a failure.
    bool storeRow(QSqlQuery& query, QString* error = nullptr, int language = -1) const;

    // Parameter groups ("sysadd.txt", "./paraGroup"). The file holds the
    // current group's index, and on the next line its name, which decides
    // when the two differ (a group added or removed before it since): a
    // power loss between a change of the groups and the file's rewrite
    // leaves the group that was current, never a third one. A named group
    // that is gone makes "default" current; a file without a name (of an
    // older program) is read by its index.
    void LoadAddFile();
    // Refreshes groupName from groupIndex, then writes both to "sysadd.txt"
    // whole (on any failure the stored file stays as it was, and the result
    // is false).
    bool SaveAddFile();
    // "sysadd.txt", and its text for a group: what SaveAddFile writes.
    static QString addFileName();
    static QByteArray addFileText(int index, const QString& name);
    void updateGroupName();
    // The folders of "./paraGroup" ("default" included) in the order whose
    // positions number the groups (groupIndex).
    static QStringList paraGroupFolders();

    // IO names and special features.
    void LoadIOName();
    QJsonObject getSpecialFeaturesToJson() const;
    void setSpecialFeaturesFromJson(const QJsonObject& json);

    // The password buffer as bytes (up to the first NUL), and replacing it:
    // false, buffer unchanged, when the bytes do not fit (99 at most) or
    // hold a NUL.
    QByteArray passwordBytes() const;
    bool setPassword(const QByteArray& bytes);

    // Camera settings of a camera missing from the document.
    void setCameraDefaults(int camera);

    // The built-in parameter-lock password, taken from the installation's
    // defaults file (see paramdefaults.h).
    static QByteArray defaultPassword();

private:
    // The range repair; legacy selects the variant used after the import of
    // the older row layout.
    void repairAndDerive(bool legacy);
    // gDNum, detectEnable, detectTrigin, detectOutNo, ioDetectNum and the
    // mode-0 output inversions, from the running working mode.
    void deriveModeValues();
};
