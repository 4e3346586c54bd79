#pragma once
// Which camera values go back to the live cameras when the panel's edits
// are refused (or dropped when an NG result hides the panel): every value
// the camera page had sent that differs from the confirmed set.

class WizardPara;

struct CameraResend
{
    bool exposeTime = false;
    bool gain = false;
    bool sharp = false;
    bool contrast = false;
    bool gamma = false;
    bool hMirror = false;
    bool vMirror = false;
    bool wdr = false;   // automatic shading (all cameras)
    bool speed = false; // only after automatic shading was switched off
};

// edited: the working copy as the cameras got it; confirmed: the set that
// goes back. wdrOff: automatic shading was switched off meanwhile.
CameraResend planCameraResend(const WizardPara& edited, const WizardPara& confirmed, int camera, bool wdrOff);
