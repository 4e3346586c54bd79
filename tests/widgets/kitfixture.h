#pragma once
// A shown, active main window on a 1920 x 1080 screen with the keypad texts
// filled in English, for tests that touch kit widgets.

#include <QApplication>
#include <QtTest>

#include "core/main.h"
#include "monitor/mojuwizard.h"
#include "testinstall.h"
#include "widgets/numberinput.h"

struct KitScreen
{
    TestInstall inst;
    MoJuWizard& win = *new MoJuWizard;

    KitScreen()
    {
        gShowW = 1920;
        gShowH = 1080;
        gLan = 1;
        const struct
        {
            int id;
            const char* text;
        } texts[] = {{121, "Confirm"}, {125, "Password:"}, {157, "BS"},       {158, "Lower"},
                     {159, "Capital"}, {441, "symbol"},    {442, "character"}};
        for (const auto& t : texts)
            gaLanStr[t.id][1] = QString::fromLatin1(t.text);
        gpWin = &win;
        // The panel's size, whatever the offscreen screen reports, and no
        // frame: on the panel the window is shown full screen.
        win.setWindowFlag(Qt::FramelessWindowHint);
        win.setFixedSize(gShowW, gShowH);
        win.move(0, 0);
        win.show();
        QApplication::setActiveWindow(&win);
        if (!QTest::qWaitForWindowActive(&win))
            qWarning("the test window did not become active");
    }
    ~KitScreen()
    {
        // Pads shown in this window go with it; loose ones are dropped here.
        gpWin = nullptr;
        delete &win;
        delete gpNumPad;
        delete gpNumCharPad;
    }
};
