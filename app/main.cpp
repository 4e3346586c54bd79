// Entry of the monitor program.
#include <QApplication>
#include <QLabel>

#include "core/main.h"
#include "monitor/mojuwizard.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    gpWin = new MoJuWizard();
    gpWin->setWindowTitle(QStringLiteral("Mold Monitor"));
    gpWin->showFullScreen();
    return app.exec();
}
