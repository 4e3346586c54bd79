#pragma once
// A main window in a temporary installation for the tests of its actions
// and bars: folder cameras, the account manager with cheap hashes, a
// settings page hook of plain widgets, and the operation-log rows.

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

#include "../vision/camtestutil.h"
#include "accounts/accountmanager.h"
#include "accounts/passwordhash.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/devicecontrol.h"
#include "testinstall.h"
#include "windowparts.h"
#include "vision/cameramanager.h"
#include "widgets/numberinput.h"

// Settings pages as plain hidden widgets; showSettings shows the panel.
class FakePages : public PageHooks
{
public:
    void createPages(MoJuWizard*) override {}
    QWidget* settingsPanel() const override { return settings.get(); }
    void showSettings() override
    {
        ++shown;
        settings->show();
    }
    QWidget* helpPage() const override { return help.get(); }
    QWidget* cameraOrderPanel() const override { return order.get(); }
    QWidget* ioNamePanel() const override { return ioNames.get(); }
    int paraGroupCount() const override { return groups.size(); }
    QString paraGroupName(int index) const override { return groups.value(index); }

    std::unique_ptr<QWidget> settings = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> help = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> order = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> ioNames = std::make_unique<QWidget>();
    QStringList groups;
    int shown = 0;
};

class WindowFixture
{
public:
    // Once per test program.
    static void initProgram()
    {
        main_init();
        static QMutex io;
        static QMutex fail;
        pMutexIO = &io;
        pMutexSaveFail = &fail;
        PasswordHash::setCost(PasswordHash::Cost::Minimal);
    }

    WindowFixture()
    {
        gLan = 0;
        inst = std::make_unique<TestInstall>();
        para = std::make_unique<WizardPara>();
        para->CheckParamRange();
        bak = std::make_unique<WizardPara>();
        gpWPara = para.get();
        gpWParaBak = bak.get();
        CameraManager::setApplicationDir(inst->dir());
        CommandRunner::instance().clearRecorded();
        DeviceControl::clearRecorded();
        gpPageHooks = &pages;
    }

    ~WindowFixture()
    {
        delete win;
        gpWin = nullptr;
        delete gpControlIO;
        gpControlIO = nullptr;
        delete gpNumPad;
        delete gpNumCharPad;
        WindowParts::closeRecordConnection();
        gpPageHooks = nullptr;
        accounts.reset();
        cameras.reset();
        CameraManager::setApplicationDir(QString());
        gpWPara = nullptr;
        gpWParaBak = nullptr;
        Clock::reset();
        inst.reset();
    }

    // n folder cameras of 64 x 48 grey pictures, the account manager, and
    // the window (built after any parameter changes of the test).
    MoJuWizard* build(int n)
    {
        QJsonArray list;
        for (int i = 0; i < n; ++i) {
            const QString folder = QStringLiteral("pictures/c%1").arg(i);
            CamTest::writeImages(folder, {QColor(90, 90, 90)}, QSize(64, 48));
            list.append(CamTest::camera(QStringLiteral("C%1").arg(i), folder));
        }
        CamTest::writeConfig(list);
        cameras = std::make_unique<CameraManager>();
        cameras->init();
        accounts = std::make_unique<AccountManager>();
        accounts->init();
        para->CheckParamRange();
        // With no camera at all the manager falls back to simulated cameras
        // and asks whether to clear the saved order.
        if (cameras->cameras.isEmpty())
            ModalAnswerer::answerNext(false);
        win = new MoJuWizard();
        return win;
    }

    // remark|type of every row of today's operation log.
    static QStringList records()
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRecord")));
        q.exec(QStringLiteral("select remarks, recordtype from RECORD"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return out;
    }

    void logIn(const QString& name) { accounts->setCurAccountInfo(accounts->getAccountInfoFromName(name)); }

    FakePages pages;
    std::unique_ptr<TestInstall> inst;
    std::unique_ptr<WizardPara> para;
    std::unique_ptr<WizardPara> bak;
    std::unique_ptr<CameraManager> cameras;
    std::unique_ptr<AccountManager> accounts;
    MoJuWizard* win = nullptr;
};
