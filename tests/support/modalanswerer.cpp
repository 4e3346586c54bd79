#include "modalanswerer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace ModalAnswerer {

namespace {

QString textOf(QWidget* w)
{
    if (auto* mb = qobject_cast<QMessageBox*>(w))
        return mb->text();
    // The kit's boxes paint their text and expose it as a property.
    if (w->property("text").isValid())
        return w->property("text").toString();
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts.join(QLatin1Char('\n'));
}

void answer(QWidget* w, bool accept)
{
    if (auto* d = qobject_cast<QDialog*>(w)) {
        if (accept)
            d->accept();
        else
            d->reject();
    } else {
        w->close();
    }
}

} // namespace

void answerEach(const QList<bool>& answers, QStringList* seenTexts, int timeoutMs)
{
    auto* timer = new QTimer(qApp);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    auto* left = new QList<bool>(answers);
    auto* last = new QPointer<QWidget>;
    auto finish = [=] {
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        delete left;
        delete last;
    };
    QObject::connect(timer, &QTimer::timeout, qApp, [=]() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            *last = nullptr; // a box shown again after it closed is a new one
        if (!w || w == last->data()) {
            if (elapsed->elapsed() > timeoutMs)
                finish();
            return;
        }
        *last = w;
        if (seenTexts)
            *seenTexts << textOf(w);
        answer(w, left->takeFirst());
        // A box that closed on the answer can be opened again before this
        // timer looks next (the kit's boxes are shared): that is a new one.
        if (!w->isVisible())
            *last = nullptr;
        if (left->isEmpty())
            finish();
    });
    if (answers.isEmpty())
        finish();
    else
        timer->start(10);
}

void whileWaiting(const std::function<void(QWidget*)>& inside, bool* leftOpen, int timeoutMs)
{
    if (leftOpen)
        *leftOpen = false;
    auto* timer = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [=]() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && elapsed->elapsed() <= timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (!w)
            return;
        const QPointer<QWidget> box(w);
        inside(w);
        if (box && box->isVisible()) {
            if (leftOpen)
                *leftOpen = true;
            answer(box, false);
        }
    });
    timer->start(10);
}

void answerNext(bool accept, int timeoutMs, QString* seenText)
{
    auto* timer = new QTimer(qApp);
    // Owned by the connection: freed with the timer also when the program
    // ends before a box came or the wait ran out.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [=]() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            if (elapsed->elapsed() > timeoutMs) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (seenText)
            *seenText = textOf(w);
        answer(w, accept);
    });
    timer->start(10);
}

} // namespace ModalAnswerer
