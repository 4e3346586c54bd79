#pragma once
// Program-wide values owned by the start-up source. They live until the
// process ends; nothing frees them.

#include <QMutex>
#include <QString>

class WizardPara;

extern QString linux_kernel_proc_version; // whole text of /proc/version
extern int gfLED;                         // descriptor of /dev/led, -1 when it could not be opened
extern WizardPara* gpWPara;               // current parameter set
extern WizardPara* gpWParaBak;            // working copy edited by the settings pages
extern QString gAppDirPath;
extern QString gDeviceID;
extern QMutex* pMutexIO;       // guards gDataIn / gDataOut
extern QMutex* pMutexSaveFail; // guards the pending failure images
extern QMutex* pMutex[8];
extern QMutex* phttpMutex[8];
extern bool isImageFill[8];

extern QString gaLanStr[2048][4]; // UI text table: text id x language
extern int gLan;                  // 0 Simplified Chinese, 1 English, 2 Traditional Chinese, 3 Japanese
extern int numCamera;             // cameras in use
extern int gShowW;                // screen width
extern int gShowH;                // screen height
extern int gDNum;                 // detections per machine cycle
extern QString gTempTime;
extern int gSource;
extern const int TriginNo[8]; // physical input numbers of the eight trigger inputs
extern const int OutputNo[8]; // physical output numbers of the eight selectable outputs

// Software version written into the network services' configuration.
extern const char* const kSoftwareVersion; // "18.14.1.74"

// Puts "version" and "camcount" into "cnt_net/config.json", keeping every
// other key; a file holding no JSON object is replaced by one with only
// those two keys. Nothing is written when the file cannot be opened.
void writeVersionToJson();
// "camcount" of "cnt_net/config.json": the cameras the last run set up;
// 0 when the file or the key is missing (a new installation).
int lastCameraCount();
// "D<a>_T<b>".
QString funcNumberToQString(int a, int b);
// Timing statistics of a measured section; prints the last value.
void CaclTime();
