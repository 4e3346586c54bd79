#pragma once
// The internal parameters: the default sensitivity of defect detection and
// its allowed range, each 0 to 255. OK closes only while the default lies
// within the range.

#include <QDialog>
#include <QJsonObject>

class EditBox;

class InternalParamWidget : public QDialog
{
    Q_OBJECT
public:
    explicit InternalParamWidget(QWidget* parent = nullptr);

    // Fills the boxes from "defectSensitivity", "defectSensitivityMin" and
    // "defectSensitivityMax"; a missing or non-integer value counts as 0.
    void init(const QJsonObject& obj);
    // Writes the three box values under the same keys.
    void save(QJsonObject& obj) const;

    EditBox* defaultBox = nullptr;
    EditBox* minBox = nullptr;
    EditBox* maxBox = nullptr;

public slots:
    // Closes with OK when minimum <= default <= maximum; otherwise warns
    // and stays open.
    void accept() override;
};
