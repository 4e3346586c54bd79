#include "accounts/storeddialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include "widgets/warnbox.h"

bool execUntilStored(QDialog& dlg, QWidget* boxParent, const std::function<bool()>& store)
{
    while (dlg.exec() == QDialog::Accepted) {
        if (store())
            return true;
        tellChangeNotStored(boxParent);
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
