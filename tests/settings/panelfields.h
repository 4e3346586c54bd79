#pragma once
// The settings panel's controls as a user finds them, by their captions, and
// what a folder camera behind a view has been sent.

#include <QJsonObject>

#include "core/main.h"
#include "settings/wizardparawidget.h"
#include "vision/camerainterface.h"
#include "vision/cammerwidget.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

// The panel's edit box and check box captioned with a text id; null when none is.
inline EditBox* editBox(WizardParaWidget* panel, int textId)
{
    for (EditBox* b : panel->findChildren<EditBox*>())
        if (b->titleLabel()->text() == gaLanStr[textId][gLan])
            return b;
    return nullptr;
}

inline CheckBox* checkBox(WizardParaWidget* panel, int textId)
{
    for (CheckBox* b : panel->findChildren<CheckBox*>())
        if (b->text() == gaLanStr[textId][gLan])
            return b;
    return nullptr;
}

// What a view's folder camera has been sent.
inline QJsonObject sent(const CammerWidget* view)
{
    return view->camera->property("settings").toJsonObject();
}
