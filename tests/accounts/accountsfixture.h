#pragma once
// What the account tests share: a temporary installation, a camera manager
// of the test's own (the account manager's start-up asks it for the face
// camera), cheap password hashes, and a user that answers the password
// dialogs.

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "accounts/accountmanager.h"
#include "accounts/passwordhash.h"
#include "testinstall.h"
#include "vision/cameramanager.h"

struct AccountsFixture
{
    AccountsFixture()
    {
        PasswordHash::setCost(PasswordHash::Cost::Minimal);
        inst = std::make_unique<TestInstall>(false, false);
        cams = std::make_unique<CameraManager>();
    }
    ~AccountsFixture()
    {
        manager.reset();
        cams.reset();
        inst.reset();
    }
    // A manager started on the installation's "AccountManager.db".
    AccountManager* start()
    {
        manager = std::make_unique<AccountManager>();
        manager->init();
        return manager.get();
    }

    std::unique_ptr<TestInstall> inst;
    std::unique_ptr<CameraManager> cams;
    std::unique_ptr<AccountManager> manager;
};

// A permission tree (AccountInfo::permissions) with the right `leaf` set to
// `granted`.
inline QJsonArray withRight(QJsonArray groups, const QString& leaf, bool granted)
{
    for (int g = 0; g < groups.size(); ++g) {
        QJsonObject group = groups.at(g).toObject();
        QJsonArray leaves = group.value(QStringLiteral("childs")).toArray();
        for (int i = 0; i < leaves.size(); ++i) {
            QJsonObject node = leaves.at(i).toObject();
            if (node.value(QStringLiteral("objectName")).toString() == leaf)
                node.insert(QStringLiteral("value"), granted);
            leaves.replace(i, node);
        }
        group.insert(QStringLiteral("childs"), leaves);
        groups.replace(g, group);
    }
    return groups;
}

// Plays the user at the password dialogs: each step is one OK press with an
// account (ignored by the password-only dialog) and a password; when the
// steps are used up a dialog still open is cancelled. Message boxes that
// come up are confirmed and their texts kept.
class DialogUser : public QObject
{
public:
    struct Step
    {
        QString account;
        QString password;
    };

    explicit DialogUser(QList<Step> steps) : mSteps(std::move(steps))
    {
        connect(&mTimer, &QTimer::timeout, this, &DialogUser::tick);
        mTimer.start(10);
    }

    QStringList accountsShown; // the chooser's items when the dialog first showed
    QStringList boxTexts;
    QStringList placeholders; // the password field's placeholder before each press
    int presses = 0;
    int cancels = 0;

private:
    void tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || mBusy)
            return;
        if (w->objectName() != QLatin1String("PasswordLoginDlg")) {
            const QVariant text = w->property("text");
            boxTexts << text.toString();
            QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
            return;
        }
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("accountComboBox"));
        auto* field = w->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        if (combo && accountsShown.isEmpty())
            for (int i = 0; i < combo->count(); ++i)
                accountsShown << combo->itemText(i);
        if (mSteps.isEmpty()) {
            ++cancels;
            w->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
            return;
        }
        const Step step = mSteps.takeFirst();
        if (combo)
            combo->setCurrentIndex(combo->findText(step.account));
        placeholders << field->placeholderText();
        field->setText(step.password);
        ++presses;
        // Pressed from the event loop, so that a box it opens finds this
        // timer free to answer it.
        mBusy = true;
        auto* ok = w->findChild<QPushButton*>(QStringLiteral("okBtn"));
        QTimer::singleShot(0, ok, [this, ok] {
            mBusy = false;
            ok->click();
        });
    }

    QList<Step> mSteps;
    QTimer mTimer;
    bool mBusy = false;
};
