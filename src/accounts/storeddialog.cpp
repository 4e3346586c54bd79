#include "accounts/storeddialog.h"

#include <QCoreApplication>
#include <QDialog>

#include "widgets/warnbox.h"

bool execUntilStored(QDialog& dlg, QWidget* boxParent, const std::function<bool()>& store)
{
    while (dlg.exec() == QDialog::Accepted) {
        if (store())
            return true;
        tellChangeNotStored(boxParent);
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
