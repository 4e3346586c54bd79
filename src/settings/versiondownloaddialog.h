#pragma once
// The online update dialog: the update server's packages in up to three
// columns of seven buttons per page; a confirmed click downloads the package,
// backs the installation up and stages the package file (see UpdateServer).
// Every listing is read while the dialog is built; the caller then reads
// reachable(). Nothing restarts here: the success message asks the operator
// to restart.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "settings/updatecatalog.h"

class ColorButton;
class QButtonGroup;

// The dialog's own message box, placed over its parent: kind 0 shows a text
// with no button (closed by its owner), kind 1 a confirm button, kind 2 YES
// (accepts) and NO (rejects).
class v_SelectBox : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    v_SelectBox(int x, int y, QWidget* parent, int kind);
    void setText(const QString& text);
    QString text() const { return mText; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeSelf();

    ColorButton* mFirst = nullptr;
    ColorButton* mSecond = nullptr;
    QString mText;
    int mX;
    int mY;
    int mKind;
};

class VersionDownloadDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 7;

    explicit VersionDownloadDialog(QWidget* parent);
    ~VersionDownloadDialog() override;

    bool reachable() const { return mReachable; }
    const UpdateCatalog& catalog() const { return *mCatalog; }

    void getNodeInfos(const QString& url);
    void show(int column);
    void vhide(int column);
    void setEnable(bool enable);
    bool downloadPackage(const QString& name);

    // For tests and the paging: the package buttons of a column and its page.
    QList<ColorButton*> packageButtons(int column) const;
    int currentPage(int column) const { return mCurPage.value(column); }
    int pageCount(int column) const { return mPageCount.value(column); }
    ColorButton* exitButton() const { return mExit; }

public slots:
    void slotToLastPage(int id);
    void slotToNextPage(int id);
    void acceptDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void packageClicked(int column, int id);

    bool mReachable = true;
    std::unique_ptr<UpdateCatalog> mCatalog;
    QVector<QButtonGroup*> mGroups; // children of the dialog
    QStringList mTitles;
    QVector<int> mCurPage;
    QVector<int> mPageCount;
    QButtonGroup* mLastGroup = nullptr;
    QButtonGroup* mNextGroup = nullptr;
    ColorButton* mExit = nullptr;
};
