/*
 * Lays out the lamps as a plain list, then paints them: ioLamps derives signals, positions and
 * names from the parameters and the bar height, and paintEvent asks the IO link for the state of
 * each signal before drawing. Nothing here schedules a repaint, so the clock advances only when
 * something else triggers one. Without parameters nothing is painted.
 */
#include "monitor/iostatuswidget.h"

#include <QDateTime>
#include <QFont>
#include <QPainter>
#include <QPixmap>

#include "accounts/accountmanager.h"
#include "core/ioname.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/copy2movedisk.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "widgets/captionfit.h"

namespace {

const int kStep = 75;
const int kBarH = 180;

QFont barFont(int px)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(px);
    return f;
}

} // namespace

QVector<IOLamp> ioLamps(const WizardPara& p, int barHeight)
{
    const int h = barHeight - 1;
    const bool multi = p.sysFun == 3;
    const int count = multi ? p.detectNum : 0;
    QVector<IOLamp> lamps;

    // Inputs.
    QVector<int> inputs;
    // Mode 3 shows input 1, the triggers of the configured detections and the one mapped through
    // TriginNo. The array is indexed by input number, so detections sharing a trigger give one
    // lamp.
    if (multi) {
        bool shown[9] = {};
        shown[1] = true;
        for (int d = 0; d < p.detectNum && d < 8; ++d)
            if (p.detectTrigin[d] >= 0 && p.detectTrigin[d] < 9)
                shown[p.detectTrigin[d]] = true;
        const int first = p.CurDetectTrigin[0];
        if (first >= 0 && first < 8 && TriginNo[first] - 1 < 9)
            shown[TriginNo[first] - 1] = true;
        // Inputs above 3 also need at least as many detections as their number: with detectNum 5,
        // a trigger on input 6 gets no lamp.
        for (int k = 0; k < 9; ++k)
            if (shown[k] && (k <= 3 || count >= k))
                inputs << k;
    } else {
        inputs = {0, 1, 2, 3};
    }
    // For the 180 px bar h is 179: mode 3 puts the inputs at y 10 above the outputs at 95, other
    // modes put both at 95.
    const int inY = multi ? h - 169 : h - 84;
    const int inNameY = multi ? h - 109 : h - 22;
    int x = 0;
    for (int i = 0; i < inputs.size(); ++i) {
        const int k = inputs.at(i);
        // Input 1 is in the list in every mode, so the row starts with input 0 at x 7 or input 1
        // at 82. Later lamps close up without gaps: inputs 1 and 3 alone stand at 82 and 157.
        if (i == 0)
            x = k == 0 ? 7 : 82;
        else
            x += kStep;
        lamps.append({false, k, QPoint(x, inY), gaName[k], inNameY});
    }

    // Outputs: a second row in mode 3, else on after the inputs.
    int outX = multi ? 7 : x + 90;
    const int outY = h - 84;
    const int outNameY = multi ? h - 25 : h - 22;
    const int nameBase = multi ? 9 : 4;
    // Outputs 0 to 3 are the minimum; in mode 3 a detectNum of 6 raises this to 6, and 8 is the
    // ceiling.
    int last = 3;
    if (multi)
        while (last < 8 && count >= last + 1)
            ++last;
    for (int k = 0; k <= last; ++k, outX += kStep)
        lamps.append({true, k, QPoint(outX, outY), gaName[nameBase + k], outNameY});
    if (p.isNG0Pulse) {
        // Signal numbers go on after the last regular output: 7 to 10 for detectNum 6 in mode 3, 4
        // to 7 in other modes.
        const int from = multi ? last + 1 : 4;
        for (int n = 0; n < 4; ++n, outX += kStep)
            lamps.append({true, from + n, QPoint(outX, outY), QStringLiteral(" N %1 ").arg(n + 1), outNameY});
    }
    return lamps;
}

QString ioClockText(const QString& now, int cycleTimeTenths)
{
    // 123 tenths give 12.3; 5 tenths give 0.5 with a leading space.
    return gaLanStr[110][gLan].arg(now, QString::asprintf("%4.1f", cycleTimeTenths / 10.0));
}

IOStatusWidget::IOStatusWidget(QWidget* parent) : QWidget(parent)
{
    setGeometry(0, gShowH - kBarH, gShowW, kBarH);
}

void IOStatusWidget::paintEvent(QPaintEvent* event)
{
    (void)event;
    const WizardPara* p = gpWPara;
    if (!p)
        return;
    QPainter painter(this);
    const QVector<IOLamp> lamps = ioLamps(*p, height());
    for (const IOLamp& lamp : lamps) {
        const int state = gpControlIO ? gpControlIO->IOState(lamp.output ? 1 : 0, lamp.signal) : 0;
        if (const QPixmap* pic = gpPixmapOUT[state])
            painter.drawPixmap(QRect(lamp.pos, QSize(70, 80)), *pic);
    }
    painter.setFont(barFont(16));
    painter.setPen(QColor(0, 255, 255));
    // The name box overlaps the lower part of the lamp, so names are drawn after the pictures,
    // which would otherwise cover them.
    for (const IOLamp& lamp : lamps)
        drawFittedText(painter, QRect(QPoint(lamp.pos.x(), lamp.nameY), QSize(70, 18)), Qt::AlignCenter, lamp.name);

    const int group = p->groupIndex;
    if (gpPageHooks && !lamps.isEmpty() && group >= 0 && group < gpPageHooks->paraGroupCount()) {
        const QString name = gpPageHooks->paraGroupName(group);
        if (name != QLatin1String("default")) {
            painter.setFont(barFont(35));
            painter.setPen(QColor(QStringLiteral("#ff9900")));
            painter.drawText(QPoint(lamps.last().pos.x() + 150, 155), gaLanStr[557][gLan] + name);
        }
    }
    if (AccountManager::_instance && AccountManager::_instance->isLogin())
        painter.drawPixmap(QRect(1000, 120, 50, 50), QPixmap(QStringLiteral("./images/login.png")));
    if (Copy2MoveDisk* disks = Copy2MoveDisk::_instance; disks && !disks->mountPath().isEmpty())
        painter.drawPixmap(QRect(1080, 120, 50, 50), QPixmap(QStringLiteral("./images/disk.png")));

    painter.setFont(barFont(35));
    painter.setPen(QColor(0, 255, 0));
    const int cycle = gpWin ? gpWin->cycleTime : 0;
    painter.drawText(QPoint(1150, 155),
                     ioClockText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")), cycle));
}
