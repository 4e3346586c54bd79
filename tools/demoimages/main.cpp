// Draws the demo's mold pictures:
//   mm_demoimages <folder> [width height [layout]]
// writes <folder>/mold_empty.png and <folder>/mold_part.png (default
// 1280 x 1024, layout 0).
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include "moldpicture.h"

int main(int argc, char** argv)
{
    // Set before the application object is built, because Qt chooses its platform plugin in that
    // constructor; the pictures can then be drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as one: 2 is the folder alone, 4 adds a size, 5 a layout. A
    // width without a height makes 3 and is refused.
    if (args.size() != 2 && args.size() != 4 && args.size() != 5) {
        QTextStream(stderr) << "usage: mm_demoimages <folder> [width height [layout]]\n";
        return 2;
    }
    QSize size(1280, 1024);
    int layout = 0;
    if (args.size() >= 4) {
        size = QSize(args.at(2).toInt(), args.at(3).toInt());
        // toInt() gives 0 for text that is no number, so the lower bound turns that away too.
        if (size.width() < 16 || size.height() < 16 || size.width() > 8192 || size.height() > 8192) {
            QTextStream(stderr) << "mm_demoimages: width and height must be 16 to 8192\n";
            return 2;
        }
    }
    // Text that is no number gives layout 0 here, without an error.
    if (args.size() == 5)
        layout = args.at(4).toInt();
    const QDir dir(args.at(1));
    if (!QDir().mkpath(dir.absolutePath())) {
        QTextStream(stderr) << "mm_demoimages: cannot create " << dir.absolutePath() << "\n";
        return 1;
    }
    if (!MoldPicture::draw(size, false, layout).save(dir.filePath(QStringLiteral("mold_empty.png"))) ||
        !MoldPicture::draw(size, true, layout).save(dir.filePath(QStringLiteral("mold_part.png")))) {
        QTextStream(stderr) << "mm_demoimages: cannot write the pictures\n";
        return 1;
    }
    return 0;
}
