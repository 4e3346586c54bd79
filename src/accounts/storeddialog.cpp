/*
 * Repeats an account dialog until its change is stored or the run ends, and tells the operator of
 * each refusal in between. The box shown under a login hold and the plain one share one text.
 */
#include "accounts/storeddialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include "accounts/loginhold.h"
#include "widgets/warnbox.h"

bool execUntilStored(QDialog& dlg, QWidget* boxParent, const LoginHold& hold, const std::function<bool()>& store,
                     const std::function<bool()>& goesOn)
{
    const auto running = [&] { return hold.held() && (!goesOn || goesOn()); };
    // running() is asked again after the dialog closes, because the login or the opener may have
    // gone while it was open; store() must not be called then.
    while (running() && execHeld(dlg, hold) && running()) {
        if (store())
            return true;
        WarnBox box(boxParent);
        box.setText(changeNotStoredText());
        execHeld(box, hold);
        // Shown again, the dialog comes up over the box's parent, which it
        // takes every touch from.
        QTimer::singleShot(0, &dlg, [&dlg] {
            dlg.raise();
            dlg.activateWindow();
        });
    }
    return false;
}

QString changeNotStoredText()
{
    return QCoreApplication::translate("AccountManager", "账号数据库无法写入，\n账号的更改未保存");
}

void tellChangeNotStored(QWidget* parent)
{
    WarnBox box(parent);
    box.setText(changeNotStoredText());
    box.exec();
}
