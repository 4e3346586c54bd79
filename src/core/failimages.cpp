#include "core/failimages.h"

unsigned char* gpFailImage[8][8][2] = {};
int gFailIndex[8][8] = {};
qint64 gFailTime[8][8] = {};
bool gisSaveFail[8][8][2] = {};
int gPicNumNG = 0;
int gPicNumOK = 0;
