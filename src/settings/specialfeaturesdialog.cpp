/*
 * Shows a set of optional switches as check boxes and moves their states from and to a JSON
 * object. The constructor builds the boxes from the tables below and remembers each keyed box with
 * its key, and init and save walk that same list. The NG-template boxes have no keys of their own:
 * their place in ngTemplateBoxes is their index in one JSON array.
 */
#include "settings/specialfeaturesdialog.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/featuredialogstyle.h"
#include "widgets/indexbutton.h"

namespace {

// The key names the JSON entry. The text is the untranslated source, marked for the translation
// tools in the tables and translated by tr when the box is made; a new switch needs just a new
// row.
struct Switch
{
    const char* key;
    const char* text;
};

const Switch kLeft[] = {
    {"isSaveMode", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "全部保存为测试图片")},
    {"isUseStatistics", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "启用结果统计")},
    {"isCameraDisconnect", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "相机掉线优化")},
    {"isContinueCopy", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "启用连续复制区域")},
    {"isUseMScale", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "启用图像放大缩小")},
    {"isDrawPolygonOpen", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "多边形起始点不连接")},
};

const Switch kRight[] = {
    {"isContinueDraw", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "启用连续画区域")},
    {"isRectToPolygon", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "矩形变换成不规则四边形")},
    {"isSignalSeparation", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "检测信号分离")},
    {"isAddAllCameraTemp", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "一键添加所有相机模板")},
    {"isSeparateSampling", QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "相机单独取样")},
};

// The order is part of the stored format: the first text belongs to array entry 0, the second to
// entry 1.
const char* const kNGTemplates[] = {
    QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "成品模板为NG图"),
    QT_TRANSLATE_NOOP("SpecialFeaturesDialog", "模腔模板为NG图"),
};

const QString kNGKey = QStringLiteral("isAddNGTemps");

} // namespace

SpecialFeaturesDialog::SpecialFeaturesDialog(QWidget* parent) : QDialog(parent)
{
    FeatureDialogStyle::apply(this);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(50, 30, 50, 30);
    QLabel* title = FeatureDialogStyle::title(tr("特殊功能"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    for (QVBoxLayout* column : {left, right})
        column->setSpacing(20);
    auto add = [this](QVBoxLayout* column, const Switch& s) {
        auto* box = new CheckBox(this, tr(s.text));
        column->addWidget(box);
        mBoxes.emplace_back(QLatin1String(s.key), box);
    };
    for (const Switch& s : kLeft)
        add(left, s);
    for (const Switch& s : kRight)
        add(right, s);
    for (const char* text : kNGTemplates) {
        auto* box = new CheckBox(this, tr(text));
        right->addWidget(box);
        ngTemplateBoxes.append(box);
    }
    // The columns hold 6 and 7 boxes; the stretch takes up the spare height, so the rows stay
    // packed at the top.
    left->addStretch();
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);
    layout->addLayout(FeatureDialogStyle::buttons(this, tr("确定"), tr("取消")));
    // Its size before its window is made (see Dialog::setVisible).
    adjustSize();
}

CheckBox* SpecialFeaturesDialog::box(const QString& key) const
{
    for (const auto& [k, b] : mBoxes) {
        if (k == key)
            return b;
    }
    return nullptr;
}

void SpecialFeaturesDialog::init(const QJsonObject& obj)
{
    // toInt accepts JSON numbers alone, so a stored true reads as 0 just like a missing key.
    for (const auto& [key, box] : mBoxes)
        box->setValue(obj.value(key).toInt(0));
    const QJsonArray ng = obj.value(kNGKey).toArray();
    // Stops at the shorter of the two lists: with [1] the first box is set and the second keeps
    // its state.
    for (int i = 0; i < ng.size() && i < ngTemplateBoxes.size(); ++i)
        ngTemplateBoxes.at(i)->setValue(ng.at(i).toInt(0));
}

void SpecialFeaturesDialog::save(QJsonObject& obj) const
{
    // insert replaces the value of an existing key, and other entries of obj stay as they are.
    for (const auto& [key, box] : mBoxes)
        obj.insert(key, box->value());
    QJsonArray ng;
    for (const CheckBox* box : ngTemplateBoxes)
        ng.append(box->value());
    obj.insert(kNGKey, ng);
}
