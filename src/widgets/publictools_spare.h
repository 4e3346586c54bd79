#pragma once
// Small widgets of the kit that no screen uses at present: an editable
// combo box, a status lamp, a multi-check drop-down, a progress dialog, a
// button-list dialog, a simple question box and a plain address editor.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QProgressDialog>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QMovie;
class QVBoxLayout;

// Editable combo box that selects its whole text when entered.
class CComp_EditComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CComp_EditComboBox(QWidget* parent = nullptr);

signals:
    void click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* mEdit = nullptr;
};

// 35 x 35 status lamp: busy animation, OK or error picture.
class CComp_LabStatus : public QLabel
{
public:
    enum STATUS
    {
        STATUS_OK = 0,
        STATUS_BUSY = 1,
        STATUS_ERROR = 2
    };
    explicit CComp_LabStatus(QWidget* parent = nullptr);
    void setStatus(int s);
    int status() const { return mStatus; }

private:
    int mStatus = STATUS_BUSY;
    QMovie* mMovie = nullptr;
    QPixmap mRight;
    QPixmap mError;
};

// Drop-down whose items are check boxes.
class MulCheckbox : public QComboBox
{
    Q_OBJECT
public:
    explicit MulCheckbox(QWidget* parent = nullptr);
    void addChkItem(const QString& text, bool checked);

private:
    QListWidget* mList = nullptr;
};

class CComp_ProgressDialog : public QProgressDialog
{
    Q_OBJECT
public:
    explicit CComp_ProgressDialog(QWidget* parent = nullptr);
};

// Titled dialog with a column of buttons; a button emits its text and accepts.
class CComp_MoreDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CComp_MoreDialog(const QString& title, QWidget* parent = nullptr);
    void addBtn(const QString& text);

signals:
    void sigClick(QString text);

private:
    QLabel* mTitle = nullptr;
    QLabel* mMessage = nullptr;
    QVBoxLayout* mButtons = nullptr;
};

// Frameless question box: Cancel rejects, OK accepts, the close button ends with -1.
class CComp_SimpMsgBox : public QDialog
{
    Q_OBJECT
public:
    explicit CComp_SimpMsgBox(const QString& text, QWidget* parent = nullptr);
};

// Four plain 0..255 fields separated by dots; "." moves to the next field.
class IPAddressEdite : public QWidget
{
    Q_OBJECT
public:
    explicit IPAddressEdite(QWidget* parent = nullptr);

    QString getAddress() const;
    // Needs exactly four non-empty parts, otherwise every field becomes "0".
    void setAddress(const QString& address);
    void setReadOnly(bool readOnly);
    QLineEdit* field(int i) const { return mFields[i]; }

signals:
    void sigChangeStr(QString text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* mFields[4] = {};
};
