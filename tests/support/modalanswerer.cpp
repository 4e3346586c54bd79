#include "modalanswerer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace ModalAnswerer {

void answerNext(bool accept, int timeoutMs, QString* seenText)
{
    auto* timer = new QTimer(qApp);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [=]() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            if (elapsed->elapsed() > timeoutMs) {
                timer->stop();
                timer->deleteLater();
                delete elapsed;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (seenText) {
            if (auto* mb = qobject_cast<QMessageBox*>(w)) {
                *seenText = mb->text();
            } else if (w->property("text").isValid()) {
                // The kit's boxes paint their text and expose it as a property.
                *seenText = w->property("text").toString();
            } else {
                QStringList texts;
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (!l->text().isEmpty())
                        texts << l->text();
                *seenText = texts.join(QLatin1Char('\n'));
            }
        }
        if (auto* d = qobject_cast<QDialog*>(w)) {
            if (accept)
                d->accept();
            else
                d->reject();
        } else {
            w->close();
        }
    });
    timer->start(10);
}

} // namespace ModalAnswerer
