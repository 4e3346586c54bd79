/*
 * Turns the update catalogue into columns of package buttons and drives one download for each
 * confirmed click. The constructor reads the catalogue and creates a button for each package; from
 * then on paging only hides and shows those buttons. A click goes through packageClicked(), which
 * asks, downloads and reports with message boxes while the package buttons and the exit are
 * disabled. Groups, titles, pages and page counts are indexed by the same column number, so they
 * have to grow together.
 */
#include "settings/versiondownloaddialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDebug>
#include <QPainter>
#include <QTransform>

#include "core/main.h"
#include "core/maininit.h"
#include "settings/updateserver.h"
#include "widgets/dialogframe.h"
#include "widgets/indexbutton.h"

v_SelectBox::v_SelectBox(int x, int y, QWidget* parent, int kind) : QDialog(parent), mX(x), mY(y), mKind(kind)
{
    // A window of its own, so that exec() is truly modal, placed over its
    // parent as if drawn inside it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    placeSelf();
    // The button places belong to the box size that placeSelf() picks at the same screen width:
    // 265 + 220 + 265 fills the 750 wide box and 140 + 140 + 140 the 420 wide one. Change both
    // together.
    const bool large = gShowW >= 1025;
    if (kind == 1) {
        mFirst = new ColorButton(gaLanStr[121][gLan], this, 3);
        mFirst->setGeometry(large ? QRect(265, 220, 220, 100) : QRect(140, 105, 140, 60));
        connect(mFirst, &QPushButton::clicked, this, &QDialog::accept);
    } else if (kind == 2) {
        mFirst = new ColorButton(gaLanStr[122][gLan], this, 3);
        mSecond = new ColorButton(gaLanStr[123][gLan], this, 3);
        mFirst->setGeometry(large ? QRect(100, 220, 220, 100) : QRect(30, 105, 140, 60));
        mSecond->setGeometry(large ? QRect(430, 220, 220, 100) : QRect(240, 105, 140, 60));
        connect(mFirst, &QPushButton::clicked, this, &QDialog::accept);
        connect(mSecond, &QPushButton::clicked, this, &QDialog::reject);
    }
}

// The box is a top-level window, so its offset inside the parent has to be mapped to screen
// coordinates; without a parent the offset is taken as a screen position.
void v_SelectBox::placeSelf()
{
    const QPoint at = parentWidget() ? parentWidget()->mapToGlobal(QPoint(mX, mY)) : QPoint(mX, mY);
    if (gShowW >= 1025)
        setGeometry(at.x(), at.y(), 750, 370);
    else
        setGeometry(at.x(), at.y(), 420, 180);
}

// The text is painted by paintEvent() and not held by a label, so a visible box shows a new text
// only after the repaint asked for here.
void v_SelectBox::setText(const QString& text)
{
    mText = text;
    update();
}

void v_SelectBox::showEvent(QShowEvent* event)
{
    // The parent may have moved since the box was built, so the place is worked out again before
    // it appears.
    placeSelf();
    QDialog::showEvent(event);
}

void v_SelectBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (gpPixmapBG)
        p.drawPixmap(rect(), *gpPixmapBG);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(gShowW <= 1024 ? 20 : 40);
    p.setFont(font);
    p.setPen(Qt::red);
    // With buttons the text keeps to the upper half: 185 of 370 pixels with the buttons from 220
    // down, or 90 of 180 with the buttons from 105.
    const QRect area = mKind == 0 ? rect() : QRect(0, 0, width(), height() / 2);
    p.drawText(area, Qt::AlignCenter, mText);
    p.setPen(QPen(Qt::white, 5));
    // The pen is 5 pixels wide and centred on the outline, so this inset keeps the whole stroke
    // inside the box.
    p.drawRect(rect().adjusted(2, 2, -3, -3));
}

VersionDownloadDialog::VersionDownloadDialog(QWidget* parent) : QDialog(parent)
{
    const QString root = UpdateServer::rootUrl();
    // Created even for an empty root address, because the column loop below and catalog()
    // dereference it. In that case nothing is read and the dialog reports itself unreachable.
    mCatalog = std::make_unique<UpdateCatalog>(root, &UpdateServer::fetchListing);
    if (root.isEmpty())
        mReachable = false;
    else
        getNodeInfos(root);

    // The size has to be set before the columns are built, since show() places the buttons by
    // width().
    if (gShowW > 1024)
        setGeometry(gShowW / 2 - 640, gShowH / 2 - 480, 1280, 960);
    else
        setGeometry(gShowW / 2 - 350, gShowH / 2 - 250, 700, 500);
    const int w = width();
    const int h = height();

    mExit = new ColorButton(QStringLiteral("退出"), this, 3);
    mExit->setGeometry(w - 155, 5, 150, 50);
    connect(mExit, &QPushButton::clicked, this, &VersionDownloadDialog::acceptDialog);

    const QVector<UpdateColumn>& columns = mCatalog->columns();
    for (int g = 0; g < columns.size(); ++g) {
        mTitles << columns[g].title;
        auto* group = new QButtonGroup(this);
        for (int k = 0; k < columns[g].names.size(); ++k) {
            auto* button = new ColorButton(columns[g].names[k], this, 3);
            // A child hidden explicitly stays hidden when the dialog is shown, so the buttons of
            // later pages do not appear until show() reaches them.
            button->hide();
            // The id is the package's index in its column; show() and vhide() compute a page's
            // buttons from it.
            group->addButton(button, k);
        }
        connect(group, &QButtonGroup::idClicked, this, [this, g](int id) { packageClicked(g, id); });
        mGroups.push_back(group);
        mCurPage.push_back(0);
        // Rounded up: 15 packages give (15 + 6) / 7 = 3 pages, and an empty column gives 0.
        mPageCount.push_back((columns[g].names.size() + kPerPage - 1) / kPerPage);
        // Comes after the appends above, because show() looks up the group and the page of this
        // column.
        show(g);
    }

    mLastGroup = new QButtonGroup(this);
    mNextGroup = new QButtonGroup(this);
    // The ids in both paging groups are column numbers, also when an untitled column is skipped,
    // so the paging slots can use them as indexes.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].title.isEmpty())
            continue;
        auto* last = new ColorButton(QStringLiteral("上一页"), this, 3);
        auto* next = new ColorButton(QStringLiteral("下一页"), this, 3);
        last->setGeometry(w / 12 - 50 + i * (w / 3), h - 100, 100, 50);
        next->setGeometry(w / 4 - 50 + i * (w / 3), h - 100, 100, 50);
        last->setStyleSheet(QStringLiteral("background:transprent;"));
        next->setStyleSheet(QStringLiteral("background:transprent;"));
        mLastGroup->addButton(last, i);
        mNextGroup->addButton(next, i);
    }
    connect(mLastGroup, &QButtonGroup::idClicked, this, &VersionDownloadDialog::slotToLastPage);
    connect(mNextGroup, &QButtonGroup::idClicked, this, &VersionDownloadDialog::slotToNextPage);

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    CComp_DialogFrame::setDefaultWgt(this, QString());
}

VersionDownloadDialog::~VersionDownloadDialog() = default;

// Replaces the whole catalogue before reading, so nothing of an earlier listing remains. The
// buttons are built only in the constructor and do not follow a later call.
void VersionDownloadDialog::getNodeInfos(const QString& url)
{
    *mCatalog = UpdateCatalog(url, &UpdateServer::fetchListing);
    mCatalog->read();
    mReachable = mCatalog->reachable();
}

// Returns the buttons of all pages, hidden ones too, and an empty list for an unknown column. The
// cast holds because the constructor puts nothing but ColorButton into these groups.
QList<ColorButton*> VersionDownloadDialog::packageButtons(int column) const
{
    QList<ColorButton*> buttons;
    if (column < 0 || column >= mGroups.size())
        return buttons;
    for (QAbstractButton* b : mGroups[column]->buttons())
        buttons << static_cast<ColorButton*>(b);
    return buttons;
}

// Places and shows the buttons of the column's current page. A full page has 7 and the last one
// the rest: with 10 packages, page 1 gives 10 - 14 < 0, so 10 - 7 = 3 buttons, ids 7 to 9.
void VersionDownloadDialog::show(int column)
{
    if (column < 0 || column >= mGroups.size())
        return;
    const int n = mGroups[column]->buttons().size();
    const int p = mCurPage[column];
    const int onPage = n - kPerPage * (p + 1) >= 0 ? kPerPage : n - kPerPage * p;
    const int w = width();
    for (int k = 0; k < onPage; ++k) {
        QAbstractButton* b = mGroups[column]->button(kPerPage * p + k);
        if (!b)
            continue;
        b->setGeometry(w / 6 - 100 + column * (w / 3), 180 + 80 * k, 200, 50);
        b->show();
    }
}

// Finds the buttons through mCurPage, so it has to run before the page number changes; otherwise
// the old page would stay visible under the new one.
void VersionDownloadDialog::vhide(int column)
{
    if (column < 0 || column >= mGroups.size())
        return;
    const int n = mGroups[column]->buttons().size();
    const int p = mCurPage[column];
    const int onPage = n - kPerPage * (p + 1) >= 0 ? kPerPage : n - kPerPage * p;
    for (int k = 0; k < onPage; ++k)
        if (QAbstractButton* b = mGroups[column]->button(kPerPage * p + k))
            b->hide();
}

// Goes one page back; on page 0 the same page is simply shown again.
void VersionDownloadDialog::slotToLastPage(int id)
{
    if (id < 0 || id >= mGroups.size())
        return;
    vhide(id);
    if (mCurPage[id] > 0)
        --mCurPage[id];
    show(id);
}

void VersionDownloadDialog::slotToNextPage(int id)
{
    if (id < 0 || id >= mGroups.size())
        return;
    vhide(id);
    // An empty column has a page count of 0, so its page stays 0 here as well.
    if (mCurPage[id] + 1 < mPageCount[id])
        ++mCurPage[id];
    show(id);
}

// Covers the package buttons of every column and page, but not the exit button, which
// packageClicked() switches itself.
void VersionDownloadDialog::setEnable(bool enable)
{
    for (QButtonGroup* group : qAsConst(mGroups))
        for (QAbstractButton* b : group->buttons())
            b->setEnabled(enable);
}

bool VersionDownloadDialog::downloadPackage(const QString& name)
{
    return UpdateServer::downloadPackage(*mCatalog, name).ok;
}

void VersionDownloadDialog::packageClicked(int column, int id)
{
    QAbstractButton* button = mGroups.value(column) ? mGroups[column]->button(id) : nullptr;
    if (!button)
        return;
    const QString name = button->text();
    mExit->setEnabled(false);
    setEnable(false);
    // Half of the large box's 750 by 370, which centres it on the 1280 by 960 dialog at 265, 295.
    const int x = width() / 2 - 375;
    const int y = height() / 2 - 185;
    auto* question = new v_SelectBox(x, y, this, 2);
    question->setText(QStringLiteral("是否开始下载该版本?"));
    if (question->exec() != QDialog::Accepted) {
        setEnable(true);
        mExit->setEnabled(true);
        return;
    }
    // Shown without exec(), since the download has to run from this same method while the box is
    // up.
    auto* running = new v_SelectBox(x, y, this, 0);
    running->setText(QStringLiteral("下载中..."));
    running->QDialog::show();
    // Closed by an automatic logout meanwhile: the box goes with it.
    connect(this, &QDialog::finished, running, &QWidget::close);
    // Remembered so that a dialog that was not visible at the start still gets its result box;
    // only one closed during the download reports to the log.
    const bool shown = isVisible(); // open when the download starts
    const bool ok = downloadPackage(name);
    running->close();
    if (!shown || isVisible()) {
        auto* result = new v_SelectBox(x, y, this, 1);
        result->setText(ok ? QStringLiteral("下载成功\n重启后自动更新") : QStringLiteral("下载失败"));
        result->exec();
    } else if (ok) {
        // Closed meanwhile (an automatic logout): the result goes to the log only.
        qInfo().noquote() << "update package" << name << "staged after the version dialog closed";
    } else {
        qWarning().noquote() << "update package" << name << "not staged; the version dialog had closed";
    }
    setEnable(true);
    mExit->setEnabled(true);
}

void VersionDownloadDialog::acceptDialog()
{
    accept();
}

void VersionDownloadDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    if (gpPixmapBG)
        p.drawPixmap(rect(), *gpPixmapBG);
    if (gpPixmapTitle)
        p.drawPixmap(QRect(0, 0, w, 60), *gpPixmapTitle);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(32);
    p.setFont(font);
    p.setPen(QColor(0, 255, 255));
    p.drawText(QRect(0, 0, w, 60), Qt::AlignCenter, QStringLiteral("版本库"));
    if (gpPixmapLine) {
        // The line picture is turned by 90 degrees to serve as a divider. Starting at 1 puts
        // dividers only between columns: three titles give two, at w / 3 and 2 * (w / 3).
        const QPixmap turned = gpPixmapLine->transformed(QTransform().rotate(90));
        for (int i = 1; i < mTitles.size(); ++i)
            p.drawPixmap(QRect(i * (w / 3), 170, 10, h - 260), turned);
    }
    p.setPen(QColor(255, 255, 0));
    // Same left edge and width as the buttons placed by show(), so each title stands centred above
    // its column.
    for (int i = 0; i < mTitles.size(); ++i)
        p.drawText(QRect(w / 6 - 100 + i * (w / 3), 100, 200, 50), Qt::AlignCenter, mTitles[i]);
}
