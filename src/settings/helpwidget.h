#pragma once
// The full-screen help viewer: up to 50 PNG pages of "./help/" (Simplified
// Chinese) or "./help-en/" (every other language), loaded once, paged with
// the shared index gHelpC. Without pages it draws no page and its paging
// does nothing; the index is kept inside the pages it has.

#include <QPixmap>
#include <QStringList>
#include <QVector>
#include <QWidget>

class HelpWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPages = 50;
    static constexpr int kAlarmPage = 6;

    explicit HelpWidget(QWidget* parent);

    // The page folder of a language, with its trailing "/".
    static QString pageFolder(int language);
    // The readable "*.png" files of the folder, sorted by name, at most 50.
    static QStringList pageFiles(const QString& folder);

    int pageCount() const { return mPages.size(); }
    // gHelpC kept inside [0, pageCount); 0 without pages.
    int currentPage() const;

public slots:
    void SlotReturn();
    void SlotNext();
    void SlotLast();
    void SlotAlarm();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QPixmap> mPages;
};
