#pragma once
// Settings of the USB image copy: the days of images kept on the disk,
// whether images are copied at all, and whether losing the disk raises a
// warning. The settings page fills it from a JSON object ("days",
// "useDiskSaveImage", "lostUpanAlarm"), runs it modally and reads it back.

#include <QDialog>
#include <QJsonObject>

class CheckBox;
class ColorButton;
class Edit;

class SaveImageSettingDailog : public QDialog
{
    Q_OBJECT
public:
    explicit SaveImageSettingDailog(QWidget* parent = nullptr);

    // Fills the fields from the keys present; a missing key leaves its field.
    void init(const QJsonObject& values);
    // Writes all three keys; "days" is -1 when the field holds no whole number.
    void save(QJsonObject& values) const;

    Edit* daysEdit = nullptr;
    CheckBox* useDiskBox = nullptr;
    CheckBox* lostDiskBox = nullptr;
    ColorButton* okButton = nullptr;
    ColorButton* cancelButton = nullptr;
};
