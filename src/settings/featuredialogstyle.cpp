/*
 * Gives a dialog its frame, title and button row. apply() belongs before the dialog is shown,
 * since setWindowFlags() hides a visible widget.
 */
#include "settings/featuredialogstyle.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>

#include "widgets/indexbutton.h"

namespace FeatureDialogStyle {

void apply(QDialog* dialog)
{
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dialog->setStyleSheet(QStringLiteral(
        "QDialog{border: 5px solid white;background-image: url(./images/background.png);background-color:rgb(110,110,"
        "110);background-repeat: no-repeat;background-position: center;}"));
}

QLabel* title(const QString& text, QDialog* dialog)
{
    auto* label = new QLabel(text, dialog);
    label->setStyleSheet(QStringLiteral("QLabel{font-size:35px;color:cyan;}"));
    return label;
}

QLayout* buttons(QDialog* dialog, const QString& okText, const QString& cancelText)
{
    auto* row = new QHBoxLayout;
    auto* ok = new ColorButton(okText, dialog, 3);
    auto* cancel = new ColorButton(cancelText, dialog, 3);
    for (ColorButton* b : {ok, cancel}) {
        b->setFixedSize(150, 70);
        row->addWidget(b);
    }
    // The buttons act on the press, not on the release. QDialog::accept is virtual, so a dialog
    // that overrides it, as InternalParamWidget does for its range check, gets its own version
    // called.
    QObject::connect(ok, &QPushButton::pressed, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::pressed, dialog, &QDialog::reject);
    // The row has no parent yet: the caller must add it to the dialog's layout. The buttons
    // already belong to the dialog.
    return row;
}

} // namespace FeatureDialogStyle
