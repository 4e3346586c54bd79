#pragma once
// On/off switches of optional behaviours, edited as the object of
// WizardPara::getSpecialFeaturesToJson: one check box per key (0/1), and
// two for the first entries of the array "isAddNGTemps".

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <utility>
#include <vector>

class CheckBox;

class SpecialFeaturesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SpecialFeaturesDialog(QWidget* parent = nullptr);

    // Sets each box from its key read as an integer (missing: 0), and the
    // NG-template boxes from the leading entries of "isAddNGTemps".
    void init(const QJsonObject& obj);
    // Writes each box's value (1 checked, 0 not) under its key, and
    // "isAddNGTemps" as the array of the NG-template boxes' values.
    void save(QJsonObject& obj) const;

    // The box of a switch key; null for a key the dialog does not show.
    CheckBox* box(const QString& key) const;

    QList<CheckBox*> ngTemplateBoxes;

private:
    std::vector<std::pair<QString, CheckBox*>> mBoxes;
};
