#pragma once
// Answers the next modal dialog or message box so that a test can pass
// through code that calls exec(). Call before the code that opens it.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ModalAnswerer {

// When the next modal widget appears (within timeoutMs), accept or reject
// it. *seenText, when given, receives the text of the box (QMessageBox text,
// the "text" property of the kit's boxes, or the texts of its QLabels
// joined by newlines).
void answerNext(bool accept, int timeoutMs = 5000, QString* seenText = nullptr);
// Answers the next modal widgets one after another, each with the next
// entry of answers; seenTexts, when given, receives their texts in order.
void answerEach(const QList<bool>& answers, QStringList* seenTexts = nullptr, int timeoutMs = 10000);
// Runs `inside` with the next modal widget (within timeoutMs) while it
// waits, for a test that acts while a box waits (touches it, makes
// something happen meanwhile). A widget still waiting when `inside` returns
// (a touch that did nothing, a check that failed) is then closed, rejected,
// and *leftOpen set, so that the test fails and never hangs.
void whileWaiting(const std::function<void(QWidget*)>& inside, bool* leftOpen = nullptr, int timeoutMs = 5000);

} // namespace ModalAnswerer
