// Lays out an installation directory from a build directory:
//   mm_layout <installation dir> <build dir>
#include <QCoreApplication>
#include <QTextStream>

#include "core/installlayout.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: mm_layout <installation dir> <build dir>\n";
        return 2;
    }
    LayoutOptions opt;
    opt.buildDir = args.at(2);
    QString error;
    if (!InstallLayout::create(args.at(1), opt, &error)) {
        QTextStream(stderr) << "mm_layout: " << error << "\n";
        return 1;
    }
    return 0;
}
