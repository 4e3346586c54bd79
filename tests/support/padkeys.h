#pragma once
// The digit keys of the on-screen number pad as a user sees them: by their
// labels, which a password field shuffles.

#include <QStringList>

class NumberInput;

namespace PadKeys {

// Clicks the key of gpNumPad labelled d (0 to 9); fails the test when no key has that label.
void typeDigit(int d);

// The labels of the ten digit keys of pad, in key order.
QStringList digitLabels(const NumberInput* pad);

} // namespace PadKeys
