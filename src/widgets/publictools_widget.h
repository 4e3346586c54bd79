#pragma once
// Colour presets of the kit (buttons, line edits, progress bars, sliders,
// scroll areas), the check-box group of the permission dialog and the small
// framed text viewer.

#include <QJsonObject>
#include <QList>
#include <QWidget>

class CheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTextBrowser;

// Colour presets: 0 dark, 1 green, 2 blue, 3 red. Other values change nothing.
enum C_Color
{
    C_Dark = 0,
    C_Green = 1,
    C_Blue = 2,
    C_Red = 3
};

// Stateless holder of the style setters; callers make a temporary instance.
class C_Type_COM : public QWidget
{
    Q_OBJECT
public:
    explicit C_Type_COM(QWidget* parent = nullptr);

    void setBtnQss(QPushButton* button, const QString& normalBg, const QString& normalText, const QString& hoverBg,
                   const QString& hoverText, const QString& pressedBg, const QString& pressedText);
    void setBtnQss(QPushButton* button, C_Color color);
    void setTxtQss(QLineEdit* edit, const QString& border, const QString& focusBorder);
    void setTxtQss(QLineEdit* edit, C_Color color);
    void setBarQss(QProgressBar* bar, const QString& background, const QString& chunk);
    void setBarQss(QProgressBar* bar, C_Color color);
    void setSliderQss(QSlider* slider, const QString& groove, const QString& subPage, const QString& handle);
    void setSliderQss(QSlider* slider, C_Color color);

    // Style sheet of the kit's scroll areas.
    static QString getSlider();

public slots:
    void initForm() {}
};

// A master check box with its children in rows of four, built from and
// saved back into a JSON object {"textName", "objectName", "value",
// "childs": [{"textName", "objectName", "value"}, ...]}. Checking the master
// checks every child; the master shows checked while any child is checked.
class CheckBoxGroup : public QWidget
{
    Q_OBJECT
public:
    explicit CheckBoxGroup(const QJsonObject& desc, QWidget* parent = nullptr);

    // Writes the group into out, replacing its keys and keeping all others.
    void save(QJsonObject& out) const;
    // Sets the children named in values[master object name] (an object of
    // child object name -> bool); others keep their state.
    void init(const QJsonObject& values);

    CheckBox* master() const { return mMaster; }
    const QList<CheckBox*>& children() const { return mChildren; }

public slots:
    void toggleAllCheckBoxes(int state);
    void updateMasterCheckBox();

private:
    CheckBox* mMaster = nullptr;
    QList<CheckBox*> mChildren;
};

// Framed 560 x 300 text viewer with a close button over its top-right corner.
class TextShowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TextShowWidget(QWidget* parent = nullptr);

    QTextBrowser* textBrowser = nullptr; // the owner writes into it

signals:
    void sigHideWidget();
};
