#pragma once
// The start-up splash: the background picture, a progress bar and one line
// of text over the whole screen while the start blocks the GUI thread. Each
// step processes pending events itself, since no event loop runs yet. The
// bar never moves back; the first step of 100 or more removes the panel
// with the bar and the text.

#include <QSplashScreen>

class QProgressBar;

class SplashFrame : public QSplashScreen
{
public:
    SplashFrame();

    // Shows a non-empty text, moves the bar to percent (clamped to 0 to 100,
    // never below the highest value so far) and repaints at once. percent of
    // 100 or more then closes and deletes the panel.
    void flushstep(int percent, QString text);

    static QString getStyle();

    int shownValue() const { return mValue; }

private:
    QProgressBar* mBar = nullptr;
    QWidget* mPanel = nullptr;
    int mValue = 0;
};

// A smaller splash with a bare progress bar (nothing creates it at start).
class SplashFrameInit : public QSplashScreen
{
    Q_OBJECT
public:
    SplashFrameInit();

    // Shows the splash, processes pending events, sleeps 100 ms.
    void flush();
    // percent clamped to 0 to 100; the bar never moves back.
    void flushstep(int percent);
    // Moves the bar by delta, at most to 100.
    void flushstep_plus(int delta);

    int shownValue() const { return mValue; }

private:
    QProgressBar* mBar = nullptr;
    int mValue = 0;
};

// The start-up splash; null before the start shows it and after it ends.
extern SplashFrame* g_splashframe;

// One step of the start-up splash (g_splashframe); the information log
// keeps the sequence of a start as "start-up step <percent> <text>".
void startupStep(int percent, const QString& text);
