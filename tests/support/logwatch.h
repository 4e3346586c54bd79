#pragma once
// Records the log lines of every thread while it lives (they still reach
// the previous handler), so a test can wait for a line another thread logs.

#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogWatch
{
public:
    LogWatch()
    {
        QMutexLocker lock(&mutex());
        current() = this;
        previous_ = qInstallMessageHandler(&LogWatch::handle);
    }
    ~LogWatch()
    {
        qInstallMessageHandler(previous_);
        QMutexLocker lock(&mutex());
        current() = nullptr;
    }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Lines recorded so far that match pattern.
    int count(const QString& pattern) const
    {
        const QRegularExpression re(pattern);
        QMutexLocker lock(&mutex());
        int n = 0;
        for (const QString& line : lines_)
            n += re.match(line).hasMatch() ? 1 : 0;
        return n;
    }

    // Every line recorded so far.
    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return lines_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        QtMessageHandler forward = nullptr;
        {
            QMutexLocker lock(&mutex());
            if (LogWatch* w = current()) {
                w->lines_ << text;
                forward = w->previous_;
            }
        }
        if (forward)
            forward(type, context, text);
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static LogWatch*& current()
    {
        static LogWatch* w = nullptr;
        return w;
    }

    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};
