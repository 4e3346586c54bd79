/*
 * Goes through the pad's ten digit keys by index and reads their text, so shuffled labels do not
 * matter.
 */
#include "padkeys.h"

#include <QtTest>

#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"

namespace PadKeys {

void typeDigit(int d)
{
    for (int i = 0; i < 10; ++i) {
        if (gpNumPad->digitKey(i)->text() == QString::number(d)) {
            QTest::mouseClick(gpNumPad->digitKey(i), Qt::LeftButton);
            return;
        }
    }
    // QFAIL leaves only this function; the calling test runs on.
    QFAIL("digit key not found");
}

QStringList digitLabels(const NumberInput* pad)
{
    QStringList l;
    for (int i = 0; i < 10; ++i)
        l << pad->digitKey(i)->text();
    return l;
}

} // namespace PadKeys
