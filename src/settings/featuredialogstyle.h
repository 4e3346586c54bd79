#pragma once
// The common look of the small maker's dialogs of the settings panel:
// frameless, on top, framed background; a cyan title; OK and Cancel.

class QDialog;
class QLayout;
class QLabel;
class QString;

namespace FeatureDialogStyle {

// Frame flags and style sheet of the dialog.
void apply(QDialog* dialog);
// The cyan 35 px title label.
QLabel* title(const QString& text, QDialog* dialog);
// A row of the OK and Cancel buttons (150 x 70, captions translated by the
// caller); pressing them runs the dialog's accept() and reject().
QLayout* buttons(QDialog* dialog, const QString& okText, const QString& cancelText);

} // namespace FeatureDialogStyle
