#include "core/main.h"

QString linux_kernel_proc_version;
int gfLED = 0;
SplashFrame* g_splashframe = nullptr;
WizardPara* gpWPara = nullptr;
WizardPara* gpWParaBak = nullptr;
QString gAppDirPath;
MoJuWizard* gpWin = nullptr;
QString gDeviceID;
QMutex* pMutexIO = nullptr;
QMutex* pMutexSaveFail = nullptr;
QMutex* pMutex[8] = {};
QMutex* phttpMutex[8] = {};
bool isImageFill[8] = {};

QString gaLanStr[2048][4];
int gLan = 0;
int numCamera = 0;
int gShowW = 0;
int gShowH = 0;
int gDNum = 0;
QMap<QString, CameraInterface*> cameraInterfaceMap;
QString gTempTime;
int gSource = -1;
const int TriginNo[8] = {1, 3, 4, 5, 6, 7, 8, 9};
const int OutputNo[8] = {2, 4, 5, 6, 7, 8, 9, 1};
