#pragma once
// Plays a user through nested modal dialogs: each step waits for the
// active modal widget to be of a class, then acts on it from the event
// loop (so that a dialog the action opens runs while this script still
// answers). Message and question boxes that come up between steps can be
// answered by steps of their own; their texts are kept in boxTexts.
// ModalCatcher takes whatever shows after some point instead.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

class ModalScript : public QObject
{
public:
    using Action = std::function<void(QWidget*)>;

    ModalScript()
    {
        connect(&mTimer, &QTimer::timeout, this, &ModalScript::tick);
        mTimer.start(5);
    }

    // When a modal widget of class className is active, run action on it.
    ModalScript& on(const char* className, Action action)
    {
        mSteps.append({QLatin1String(className), std::move(action)});
        return *this;
    }
    // Answer a WarnBox or ChooseBox, keeping its text.
    ModalScript& answer(const char* className, bool yes)
    {
        return on(className, [this, yes](QWidget* w) {
            boxTexts << w->property("text").toString();
            QMetaObject::invokeMethod(w, yes ? "accept" : "reject");
        });
    }
    bool done() const { return mSteps.isEmpty(); }

    QStringList boxTexts;

    // Helpers for actions.
    static void type(QWidget* w, const char* field, const QString& text)
    {
        w->findChild<QLineEdit*>(QLatin1String(field))->setText(text);
    }
    static void press(QWidget* w, const char* button) { w->findChild<QPushButton*>(QLatin1String(button))->click(); }
    // A touch where w's confirm button is: accepts w while it is shown.
    static void confirmIfShown(QWidget* w)
    {
        if (w->isVisible())
            QMetaObject::invokeMethod(w, "accept");
    }

private:
    struct Step
    {
        QString className;
        Action action;
    };

    void tick()
    {
        QWidget* w = QApplication::activeModalWidget();
        // A script that no longer matches would hang the test: after about
        // half a minute every modal widget is rejected.
        if (w && ++mTicks > 6000) {
            QMetaObject::invokeMethod(w, "reject");
            return;
        }
        if (!w || mBusy || mSteps.isEmpty() || !w->isVisible())
            return;
        if (!w->inherits(mSteps.first().className.toLatin1().constData()))
            return;
        Step step = mSteps.takeFirst();
        mBusy = true;
        QTimer::singleShot(0, w, [this, w, step] {
            mBusy = false;
            step.action(w);
        });
    }

    QList<Step> mSteps;
    QTimer mTimer;
    bool mBusy = false;
    int mTicks = 0;
};

// A user who answers every modal widget shown once armed: keeps its class
// and text ("Class: text") and accepts it (or rejects it), so that a test
// sees what a touch would have started after that point.
class ModalCatcher : public QObject
{
public:
    explicit ModalCatcher(bool yes = true) : mYes(yes)
    {
        connect(&mTimer, &QTimer::timeout, this, &ModalCatcher::tick);
        mTimer.start(5);
    }
    void arm() { mArmed = true; }

    QStringList seen;

private:
    void tick()
    {
        // A shared box answered and shown again is a new question.
        if (mAnswered && !mAnswered->isVisible())
            mAnswered = nullptr;
        QWidget* w = QApplication::activeModalWidget();
        if (!mArmed || !w || !w->isVisible() || w == mAnswered)
            return;
        mAnswered = w;
        seen << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ") +
                    w->property("text").toString();
        QMetaObject::invokeMethod(w, mYes ? "accept" : "reject", Qt::QueuedConnection);
    }

    QTimer mTimer;
    QPointer<QWidget> mAnswered;
    bool mYes = true;
    bool mArmed = false;
};
