#include "settings/camerarestore.h"

#include "core/wizardpara.h"

CameraResend planCameraResend(const WizardPara& e, const WizardPara& c, int k, bool wdrOff)
{
    CameraResend r;
    if (k < 0 || k >= 8)
        return r;
    // Switching automatic shading off changes the exposure the camera runs
    // with, so exposure and speed are sent again then as well.
    r.exposeTime = e.exposeTime[k] != c.exposeTime[k] || wdrOff;
    r.gain = e.gain[k] != c.gain[k];
    r.sharp = e.sharp[k] != c.sharp[k];
    r.contrast = e.contrast[k] != c.contrast[k];
    r.gamma = e.gamma[k] != c.gamma[k];
    r.hMirror = e.isHMirror[k] != c.isHMirror[k];
    r.vMirror = e.isVMirror[k] != c.isVMirror[k];
    r.wdr = e.isAutoWDR != c.isAutoWDR;
    r.speed = wdrOff; // a restored default speed was never sent
    return r;
}
