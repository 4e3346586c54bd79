#pragma once
// The titled dialog of the settings dialogs (a 60 px title bar with the
// title and an OK button above an empty content area) with the kit's
// style-sheet presets, and the small wait box that runs one job on the
// global thread pool.

#include <QDialog>
#include <QFuture>
#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStyledItemDelegate;

class CComp_DialogFrame : public QDialog
{
    Q_OBJECT
public:
    explicit CComp_DialogFrame(const QString& title, QWidget* parent = nullptr);

    void setTitleText(const QString& text);
    // Inserts widget into the title bar just before the OK button.
    void addTitleWgt(QWidget* widget);

    // Style-sheet presets; extra is appended as it stands.
    static void setStylePushButton(QPushButton* button, const QString& color, int size, const QString& extra);
    static void setStyleLineEdit(QLineEdit* edit, const QString& extra);
    static void setStyleCombobox(QComboBox* box, QStyledItemDelegate* delegate, const QString& extra);
    static void setDefaultWgt(QWidget* widget, const QString& extra);

    QLabel* titleLabel = nullptr;
    QWidget* contentWidget = nullptr; // filled by the subclass
    QHBoxLayout* titleLayout = nullptr;

    bool isPressed() const { return mPressed; }
    QPushButton* okButton() const { return mOk; }

public slots:
    // Called at the press of the OK button; the frame itself accepts.
    virtual void acceptDialog();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QPushButton* mOk = nullptr;
    bool mPressed = false;
    int mPressGlobalX = 0;
    int mPressGlobalY = 0;
    int mPressX = 0;
    int mPressY = 0;
    bool mMovable = false; // no screen turns it on
};

// Runs job on QThreadPool::globalInstance() (after a 100 ms pause) and
// accepts itself on the GUI thread when the job has returned. Use: construct
// with a null parent, exec(), read what the job produced, destroy. There is
// no time-out: the box stays up until the job returns, also while every
// pool thread is busy. The destructor waits for the job.
class CComp_DiaWait : public QDialog
{
    Q_OBJECT
public:
    explicit CComp_DiaWait(std::function<void()> job, QWidget* parent = nullptr);
    ~CComp_DiaWait() override;

public slots:
    void finish();

private:
    std::function<void()> mJob;
    QFuture<void> mFuture;
};
