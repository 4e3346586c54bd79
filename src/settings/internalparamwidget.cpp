/*
 * Edits three numbers held in a JSON object. The caller fills the boxes with init(), runs the
 * dialog and, once it is accepted, takes the values with save(). The order of the three is checked
 * only in accept(), so init() can show a set that breaks it and save() would write one.
 */
#include "settings/internalparamwidget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "settings/featuredialogstyle.h"
#include "widgets/edit.h"
#include "widgets/warnbox.h"

namespace {

const QString kDefault = QStringLiteral("defectSensitivity");
const QString kMin = QStringLiteral("defectSensitivityMin");
const QString kMax = QStringLiteral("defectSensitivityMax");

} // namespace

InternalParamWidget::InternalParamWidget(QWidget* parent) : QDialog(parent)
{
    FeatureDialogStyle::apply(this);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(50, 30, 50, 30);
    layout->addWidget(FeatureDialogStyle::title(tr("缺陷检测：灵敏度"), this));
    auto makeBox = [this, layout](const QString& title) {
        auto* box = new EditBox(0, 255, this, title, QString(), 0, 1);
        box->setSampleMode();
        layout->addWidget(box);
        return box;
    };
    defaultBox = makeBox(tr("默认值"));
    minBox = makeBox(tr("最小值"));
    maxBox = makeBox(tr("最大值"));
    layout->addLayout(FeatureDialogStyle::buttons(this, tr("确定"), tr("取消")));
    // Its size before its window is made (see Dialog::setVisible).
    adjustSize();
}

void InternalParamWidget::init(const QJsonObject& obj)
{
    // The range is set back to the full 0 to 255 before each value goes in.
    const std::pair<EditBox*, QString> order[] = {{minBox, kMin}, {maxBox, kMax}, {defaultBox, kDefault}};
    for (const auto& [box, key] : order) {
        box->setRange(0, 255);
        box->setValue(obj.value(key).toInt(0));
    }
}

// insert() replaces the three keys and leaves the object's other entries alone.
void InternalParamWidget::save(QJsonObject& obj) const
{
    obj.insert(kDefault, defaultBox->value());
    obj.insert(kMin, minBox->value());
    obj.insert(kMax, maxBox->value());
}

// Reached from the OK button through FeatureDialogStyle::buttons(). With a range of 50 to 200 a
// default of 100 closes the dialog; a default of 40 brings the warning, and the base accept() is
// not called, so the entries stay for correction.
void InternalParamWidget::accept()
{
    const int d = defaultBox->value();
    if (minBox->value() <= d && d <= maxBox->value()) {
        QDialog::accept();
        return;
    }
    WarnBox box(this);
    box.setText(tr("参数设置出错，请重新设置"));
    box.exec();
}
