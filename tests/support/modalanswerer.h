#pragma once
// Answers the next modal dialog or message box so that a test can pass
// through code that calls exec(). Call before the code that opens it.

#include <QString>

namespace ModalAnswerer {

// When the next modal widget appears (within timeoutMs), accept or reject
// it. *seenText, when given, receives the text of the box (QMessageBox text,
// the "text" property of the kit's boxes, or the texts of its QLabels
// joined by newlines).
void answerNext(bool accept, int timeoutMs = 5000, QString* seenText = nullptr);

} // namespace ModalAnswerer
