// The statistics screen and its pages: camera tabs, the day list, the group
// selector, live figures, the shift hours confirmed, the pass rate and the
// chart geometry (also probed in the drawn pixels).
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QtTest>
#include <climits>
#include <memory>

#include "../stats/statsfiles.h"
#include "core/main.h"
#include "core/maininit.h"
#include "dialogwatch.h"
#include "diskfaults.h"
#include "modalanswerer.h"
#include "monitor/camerastatisticswidget.h"
#include "monitor/histogram.h"
#include "monitor/statisticswidget.h"
#include "monitor/statisticswiring.h"
#include "stats/resstatisticsparam.h"
#include "testinstall.h"
#include "waits.h"
#include "widgets/indexbutton.h"

namespace {

const QList<bool> kCycle{true, false, true};

// A running statistics model of three cameras and two detections in group
// "line A", and the screen built on it, connected as the main window does.
struct Screen
{
    std::unique_ptr<TestInstall> ownInst;
    TestInstall& inst;
    ResStatisticsParam model;
    std::unique_ptr<StatisticsWidget> screen;

    // `shared`: the installation of an earlier run (a restart), else a new one.
    explicit Screen(const QString& now = QStringLiteral("2024-05-04 09:15:00"), TestInstall* shared = nullptr)
        : ownInst(shared ? nullptr : std::make_unique<TestInstall>()), inst(shared ? *shared : *ownInst)
    {
        setNow(now);
        numCamera = 3;
        model.init(QStringLiteral("line A"), 2);
        ResStatisticsParam::instance = &model;
        screen = std::make_unique<StatisticsWidget>();
        screen->createWidget({QStringLiteral("All detect"), QStringLiteral("Prod"), QStringLiteral("Mold")});
        connectStatisticsScreen(&model, screen.get());
    }
    ~Screen()
    {
        screen.reset();
        ResStatisticsParam::instance = nullptr;
    }

    CameraStatisticsWidget* shownPage() const
    {
        auto* tab = qobject_cast<CamereaTabWidget*>(screen->cameraTabs()->currentWidget());
        return tab ? qobject_cast<CameraStatisticsWidget*>(tab->currentWidget()) : nullptr;
    }
    QString dayTotal() const { return shownPage()->totalLabel(AllDay)->text(); }
    // The all-cameras, all-detections page as read: per shift "results/OK/rate",
    // then each chart as "hour:OK" for the hours with OK results, all hours listed.
    QStringList figures() const
    {
        CameraStatisticsWidget* page = shownPage();
        QStringList out;
        for (int shift : {MorningShift, NightShift, AllDay})
            out << QStringLiteral("%1/%2/%3")
                       .arg(page->totalLabel(shift)->text(), page->okLabel(shift)->text(),
                            page->rateLabel(shift)->text());
        for (Histogram* chart : {page->morningChart(), page->nightChart()}) {
            QStringList bars;
            for (int i = 0; i < chart->axisX().size(); ++i)
                bars << QStringLiteral("%1:%2").arg(chart->axisX().at(i)).arg(chart->axisY1().value(i));
            out << bars.join(QLatin1Char(' '));
        }
        return out;
    }
    QStringList groups() const
    {
        QStringList out;
        for (int i = 0; i < screen->groupSelector()->count(); ++i)
            out << screen->groupSelector()->itemText(i);
        return out;
    }
    // The day list's rows, from the top.
    QString rows() const
    {
        QStringList out;
        for (int i = 0; i < screen->days()->count(); ++i)
            out << screen->days()->item(i)->text();
        return out.join(QLatin1String(", "));
    }
    // Cycles of one detection on three cameras, the first `ng` of them NG on camera 0.
    void cycles(int ok, int ng)
    {
        for (int i = 0; i < ok + ng; ++i)
            model.addRecord(0, 0, {i >= ng, true, true}, true);
    }
    // The cycles the shown page's charts draw per hour, morning then night.
    QList<int> drawnCycles() const
    {
        QList<int> out;
        for (Histogram* chart : {shownPage()->morningChart(), shownPage()->nightChart()}) {
            for (int i = 0; i < chart->count(); ++i)
                out << chart->axisY1().value(i) + chart->axisY2().value(i);
        }
        return out;
    }
    // Touches a row of the day list and waits until the day is shown.
    bool touchDay(int row)
    {
        QSignalSpy loaded(&model, &ResStatisticsParam::sigLoadFinish);
        QListWidget* list = screen->days();
        list->setCurrentRow(row);
        emit list->itemClicked(list->item(row));
        return !loaded.isEmpty() || loaded.wait(5000);
    }
};

CountGroupList storedDay(const QString& date, const QStringList& groups, int okAt9)
{
    CountGroupList day = oneGroupDay(date, groups.first(), 3, 2);
    for (int i = 1; i < groups.size(); ++i)
        day.groups.append(oneGroupDay(date, groups.at(i), 3, 2).groups.first());
    day.groups.first().total.total.OK[1] = okAt9;
    return day;
}

} // namespace

class TestStatisticsWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        main_init();
        gLan = 1;
        gShowW = 1920;
        gShowH = 1080;
    }
    void cleanup() { Clock::reset(); }

    void cameraTabsAndPages()
    {
        Screen s;
        QTabWidget* tabs = s.screen->cameraTabs();
        QCOMPARE(tabs->count(), 4);
        const QStringList titles{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2), tabs->tabText(3)};
        QCOMPARE(titles, QStringList({"All Camera", "Camera 1", "Camera 2", "Camera 3"}));
        const QList<int> cameras{8, 0, 1, 2};
        for (int i = 0; i < 4; ++i) {
            const QVector<CameraStatisticsWidget*>& pages = s.screen->cameraTab(i)->pageList();
            QCOMPARE(pages.size(), 3);
            QCOMPARE(s.screen->cameraTab(i)->tabText(0), QStringLiteral("All detect"));
            QCOMPARE(pages.at(0)->detect(), 8);
            QCOMPARE(pages.at(1)->detect(), 0);
            QCOMPARE(pages.at(2)->detect(), 1);
            QCOMPARE(pages.at(0)->camera(), cameras.at(i));
        }
        QCOMPARE(s.screen->cameraTabs()->width(), 1738);
    }

    void dayListNewestFirst()
    {
        Screen s;
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-01.db"), storedDay("2024-05-01", {"x"}, 0)));
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-03.db"), storedDay("2024-05-03", {"x"}, 0)));
        QVERIFY(TestInstall::writeFile(s.inst.path("ResStatistics/notes.txt"), "x"));
        s.screen->updateList();
        QStringList rows;
        for (int i = 0; i < s.screen->days()->count(); ++i)
            rows << s.screen->days()->item(i)->text();
        QCOMPARE(rows, QStringList({"2024-05-04", "2024-05-03", "2024-05-01"}));
        QCOMPARE(s.screen->days()->currentRow(), 0);
        // Without the folder only the running day is listed.
        QVERIFY(QDir(QStringLiteral("ResStatistics")).removeRecursively());
        s.screen->updateList();
        QCOMPARE(s.screen->days()->count(), 1);
    }

    // A stored day brings its own groups (the first shown); the running day
    // selects the current group again.
    void groupSelectorFollowsTheDay()
    {
        Screen s;
        s.model.addRecord(0, 9, kCycle, false);
        s.model.addRecord(1, 9, {true, true, true}, true);
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-03.db"),
                             storedDay("2024-05-03", {"old 1", "old 2"}, 7)));
        s.screen->show();
        QVERIFY(s.touchDay(0));
        QCOMPARE(s.groups(), QStringList({"line A"}));
        QCOMPARE(s.screen->groupSelector()->currentText(), QStringLiteral("line A"));
        QCOMPARE(s.dayTotal(), QStringLiteral("1"));

        QVERIFY(s.touchDay(1));
        QCOMPARE(s.groups(), QStringList({"old 1", "old 2"}));
        QCOMPARE(s.screen->groupSelector()->currentText(), QStringLiteral("old 1"));
        QCOMPARE(s.model.shownGroupName, QStringLiteral("old 1"));
        QCOMPARE(s.dayTotal(), QStringLiteral("7"));
        s.screen->groupSelector()->setCurrentIndex(1);
        QCOMPARE(s.model.shownGroupName, QStringLiteral("old 2"));
        QCOMPARE(s.dayTotal(), QStringLiteral("0"));

        // A new record while the stored day is shown leaves the page alone.
        s.model.addRecord(0, 9, kCycle, true);
        QCOMPARE(s.dayTotal(), QStringLiteral("0"));

        QVERIFY(s.touchDay(0));
        QCOMPARE(s.screen->groupSelector()->currentText(), QStringLiteral("line A"));
        QCOMPARE(s.dayTotal(), QStringLiteral("2"));
    }

    void liveFiguresFollowRecords()
    {
        Screen s;
        s.screen->show();
        QVERIFY(s.touchDay(0));
        CameraStatisticsWidget* page = s.shownPage();
        QCOMPARE(page->totalLabel(MorningShift)->text(), QStringLiteral("0"));
        QCOMPARE(page->rateLabel(MorningShift)->text(), QStringLiteral("0%"));
        s.model.addRecord(0, 9, kCycle, true);
        QCOMPARE(page->totalLabel(MorningShift)->text(), QStringLiteral("1"));
        QCOMPARE(page->okLabel(MorningShift)->text(), QStringLiteral("0"));
        QCOMPARE(page->rateLabel(MorningShift)->text(), QStringLiteral("0%"));
        QCOMPARE(page->totalLabel(NightShift)->text(), QStringLiteral("0"));
        QCOMPARE(page->morningChart()->axisY2().value(1), 1);
        // Another page refreshes when it is shown.
        s.screen->cameraTabs()->setCurrentIndex(1);
        auto* camera1 = qobject_cast<CamereaTabWidget*>(s.screen->cameraTabs()->currentWidget());
        camera1->setCurrentIndex(1);
        QCOMPARE(s.shownPage()->okLabel(AllDay)->text(), QStringLiteral("1"));
    }

    // The screen left open across the morning hour, whichever way the day
    // change comes: the new day's row on top with the new counts, the ended
    // day under its date with the figures stored for it. Tally: 9 cycles
    // before 08:00 (2 NG), 4 after it (1 NG).
    void openAcrossTheDayStart_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("minute check") << "minute";
        QTest::newRow("first cycle of the new day") << "cycle";
        QTest::newRow("shift hours confirmed") << "hours";
        QTest::newRow("start on the new day") << "start";
        // The ended day is listed once it is stored, at the first minute
        // check after room is made.
        QTest::newRow("disk full at the day change") << "full";
    }
    void openAcrossTheDayStart()
    {
        QFETCH(QString, way);
        TestInstall inst;
        auto s = std::make_unique<Screen>(QStringLiteral("2024-05-04 07:59:35"), &inst);
        s->cycles(7, 2);
        s->screen->show();
        QVERIFY(s->touchDay(0));
        QCOMPARE(s->rows(), QLatin1String("2024-05-03"));
        QCOMPARE(s->dayTotal(), QStringLiteral("9"));

        setNow(QStringLiteral("2024-05-04 08:00:27"));
        if (way == QLatin1String("minute")) {
            s->model.checkDate();
        } else if (way == QLatin1String("hours")) {
            s->screen->hourSelector(1)->setCurrentIndex(19);
            s->screen->hourSelector(2)->setCurrentIndex(19);
            ModalAnswerer::answerNext(true);
            s->screen->SlotConfirm();
            QVERIFY(s->screen->isHidden());
            s->screen->show();
        } else if (way == QLatin1String("start")) {
            s->model.flush();
            s.reset();
            s = std::make_unique<Screen>(QStringLiteral("2024-05-04 08:00:27"), &inst);
            s->screen->show();
        } else if (way == QLatin1String("full")) {
            {
                const FileSizeLimit full(0);
                QVERIFY(full.isSet());
                s->model.checkDate();
                s->model.flush();
            }
            QCOMPARE(s->rows(), QLatin1String("2024-05-04"));
            setNow(QStringLiteral("2024-05-04 08:01:27"));
            s->model.checkDate();
        }
        s->cycles(3, 1);
        QTRY_COMPARE_WITH_TIMEOUT(s->rows(), QLatin1String("2024-05-04, 2024-05-03"), kWaitMs);
        QCOMPARE(s->screen->days()->currentRow(), 0);
        QCOMPARE(s->figures().at(2), QStringLiteral("4/3/75%"));
        QCOMPARE(s->figures().at(3).section(QLatin1Char(' '), 0, 0), QStringLiteral("8:3"));
        QVERIFY(s->touchDay(1));
        QCOMPARE(s->figures().at(2), QStringLiteral("9/7/77.78%"));
        QVERIFY(s->touchDay(0));
        QCOMPARE(s->figures().at(2), QStringLiteral("4/3/75%"));
    }

    // The clock set back across the morning hour and forward again: the
    // running day's date is a stored day as well (closed when the clock went
    // back). The list names each date once, and the running day shows what
    // the count query answers for it: both parts together. Tally: 2024-05-03
    // stored with 5 cycles at 09:00; 7 cycles at 08:10 on 2024-05-04; 2 more
    // once the clock is back at 07:50 (the day of 2024-05-03 again); 32 at
    // 08:20 (1 NG).
    void clockSetBackAndForward()
    {
        TestInstall inst;
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-03.db"), storedDay("2024-05-03", {"line A"}, 5)));
        auto s = std::make_unique<Screen>(QStringLiteral("2024-05-04 08:10:00"), &inst);
        const auto answered = [&s](const char* from, const char* to) {
            s->model.flush();
            QJsonObject answer;
            ResStatisticsDatabase::loadCount(QLatin1String(from), QLatin1String(to), answer, QStringLiteral("line A"));
            QList<int> cycles;
            for (const QJsonValue& v : answer.value(QStringLiteral("detect_all")).toArray())
                cycles << v.toInt();
            return cycles;
        };
        s->cycles(7, 0);
        s->screen->show();
        QVERIFY(s->touchDay(0));

        setNow(QStringLiteral("2024-05-04 07:50:00"));
        s->model.checkDate();
        s->cycles(2, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s->rows(), QLatin1String("2024-05-03, 2024-05-04"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(s->dayTotal(), QStringLiteral("7"), kWaitMs);
        QCOMPARE(s->drawnCycles(), answered("2024-05-03 08:00:00", "2024-05-04 07:59:59"));

        setNow(QStringLiteral("2024-05-04 08:20:00"));
        s->model.checkDate();
        s->cycles(31, 1);
        const auto oneDayAsTheApi = [&] {
            QTRY_COMPARE_WITH_TIMEOUT(s->rows(), QLatin1String("2024-05-04, 2024-05-03"), kWaitMs);
            QCOMPARE(s->screen->days()->currentRow(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(s->dayTotal(), QStringLiteral("39"), kWaitMs);
            QCOMPARE(s->figures().at(2), QStringLiteral("39/38/97.44%"));
            const QList<int> api = answered("2024-05-04 08:00:00", "2024-05-05 07:59:59");
            QCOMPARE(api.value(0), 39);
            QCOMPARE(s->drawnCycles(), api);
            // Every page of the day shows both parts: camera 1 failed once.
            s->screen->cameraTabs()->setCurrentIndex(1);
            QCOMPARE(s->shownPage()->okLabel(AllDay)->text(), QStringLiteral("38"));
            s->screen->cameraTabs()->setCurrentIndex(0);
            QVERIFY(s->touchDay(1));
            QCOMPARE(s->dayTotal(), QStringLiteral("7"));
        };
        oneDayAsTheApi();
        if (QTest::currentTestFailed())
            return;
        // A start in the same state shows the same.
        s->model.flush();
        s.reset();
        s = std::make_unique<Screen>(QStringLiteral("2024-05-04 08:30:00"), &inst);
        s->screen->show();
        oneDayAsTheApi();
    }

    void pageFigures()
    {
        Screen s(QStringLiteral("2024-05-04 21:15:00"));
        for (int i = 0; i < 50; ++i)
            s.model.addRecord(0, 21, {i < 45, true, true}, true);
        s.model.showLiveDay();
        s.model.shownGroupName = QStringLiteral("line A");
        CameraStatisticsWidget page(0, 0);
        page.updateData();
        QCOMPARE(page.totalLabel(NightShift)->text(), QStringLiteral("50"));
        QCOMPARE(page.okLabel(NightShift)->text(), QStringLiteral("45"));
        QCOMPARE(page.rateLabel(NightShift)->text(), QStringLiteral("90%"));
        QCOMPARE(page.rateLabel(AllDay)->text(), QStringLiteral("90%"));
        QCOMPARE(page.rateLabel(MorningShift)->text(), QStringLiteral("0%"));
        QCOMPARE(page.nightChart()->axisX(), QList<int>({20, 21, 22, 23, 0, 1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(page.nightChart()->axisY1().value(1), 45);
        QCOMPARE(page.nightChart()->axisY2().value(1), 5);
        QCOMPARE(page.morningChart()->count(), 12);
    }

    // A stored day with counts near the end of the int range: the totals
    // stop at its end instead of wrapping.
    void figuresNearTheIntLimit()
    {
        Screen s;
        CountGroupList day = storedDay("2024-05-03", {"line A"}, 0);
        CountDetect& cycles = day.groups[0].total.total;
        cycles.OK[0] = INT_MAX;
        cycles.OK[1] = INT_MAX;
        cycles.NG[13] = INT_MAX - 1;
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-03.db"), day));
        s.screen->show();
        QVERIFY(s.touchDay(1));
        CameraStatisticsWidget* page = s.shownPage();
        QCOMPARE(page->okLabel(MorningShift)->text(), QStringLiteral("2147483647"));
        QCOMPARE(page->totalLabel(MorningShift)->text(), QStringLiteral("2147483647"));
        QCOMPARE(page->rateLabel(MorningShift)->text(), QStringLiteral("100%"));
        QCOMPARE(page->totalLabel(AllDay)->text(), QStringLiteral("2147483647"));
        QCOMPARE(page->rateLabel(AllDay)->text(), QStringLiteral("50%"));
        QCOMPARE(page->totalLabel(NightShift)->text(), QStringLiteral("2147483646"));
    }

    void passRate_data()
    {
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("ng");
        QTest::addColumn<QString>("text");
        QTest::newRow("all good") << 10 << 0 << "100%";
        QTest::newRow("one decimal") << 39 << 1 << "97.5%";
        QTest::newRow("four digits") << 1 << 2 << "33.33%";
        QTest::newRow("none good") << 0 << 4 << "0%";
        QTest::newRow("no results") << 0 << 0 << "0%";
        QTest::newRow("sum beyond the int range") << INT_MAX << INT_MAX << "50%";
    }
    void passRate()
    {
        QFETCH(int, ok);
        QFETCH(int, ng);
        QFETCH(QString, text);
        QCOMPARE(passRateText(ok, ng), text);
    }

    // Unchanged hours leave without a question; changed ones are asked
    // for, taken at once and kept in the file at once.
    void confirmShiftHours()
    {
        Screen s;
        s.screen->show();
        {
            DialogWatch watch;
            s.screen->SlotConfirm();
            QCOMPARE(watch.shown, 0);
            QVERIFY(s.screen->isHidden());
        }
        s.screen->show();
        s.screen->hourSelector(1)->setCurrentIndex(18);
        s.screen->hourSelector(2)->setCurrentIndex(18);
        ModalAnswerer::answerNext(false);
        s.screen->SlotConfirm();
        QCOMPARE(s.model.morningsEnd, 20);
        QVERIFY(s.screen->isHidden());

        s.screen->show(); // the selectors come back from the model
        QCOMPARE(s.screen->hourSelector(1)->currentIndex(), 20);
        s.screen->hourSelector(1)->setCurrentIndex(18);
        s.screen->hourSelector(2)->setCurrentIndex(18);
        QString asked;
        ModalAnswerer::answerNext(true, 5000, &asked);
        const qint64 dayStart = s.model.dayStart();
        s.screen->SlotConfirm();
        QCOMPARE(asked, gaLanStr[234][1]);
        QCOMPARE(s.model.morningsEnd, 18);
        QCOMPARE(s.model.nightStart, 18);
        QCOMPARE(s.model.dayStart(), dayStart);
        QCOMPARE(s.model.counts().groups.first().nightStart, 18);
        QFile file(QStringLiteral("resstatistics.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(json.value("morningsEnd").toInt(), 18);
        QCOMPARE(json.value("nightStart").toInt(), 18);
        QCOMPARE(json.value("time").toString(), QString::number(dayStart));
        QVERIFY(s.screen->isHidden());
    }

    // Shift hours confirmed on the screen govern the running day's shift
    // totals, pass rates and hour axes at once (the day keeps its start at
    // 08:00), the stored running day carries them, and a restart shows the
    // same. Tally: 16 cycles at 08:10 (7 OK), 3 at 21:00 (1 OK).
    void confirmedHoursGovernTheRunningDay()
    {
        const auto chart = [](int from, int hours, QMap<int, int> ok) {
            QStringList bars;
            for (int i = 0; i < hours; ++i)
                bars << QStringLiteral("%1:%2").arg((from + i) % 24).arg(ok.value((from + i) % 24));
            return bars.join(QLatin1Char(' '));
        };
        const QStringList byEightToMidnight{"19/8/42.11%", "0/0/0%", "19/8/42.11%", chart(8, 16, {{8, 7}, {21, 1}}),
                                            chart(0, 8, {})};
        const QStringList byTenToNine{"16/7/43.75%", "3/1/33.33%", "19/8/42.11%", chart(8, 13, {{8, 7}}),
                                      chart(21, 13, {{21, 1}})};
        const auto setHours = [](Screen& s, QList<int> hours) {
            s.screen->show();
            for (int i = 0; i < 4; ++i)
                s.screen->hourSelector(i)->setCurrentIndex(hours.at(i));
            ModalAnswerer::answerNext(true);
            s.screen->SlotConfirm();
            QVERIFY(s.screen->isHidden());
            s.screen->show();
            QVERIFY(s.touchDay(0));
        };
        TestInstall inst;
        qint64 dayStart = 0;
        {
            Screen s(QStringLiteral("2027-03-10 08:10:00"), &inst);
            for (int i = 0; i < 16; ++i)
                s.model.addRecord(0, 8, {i < 7, true, true}, true);
            setNow(QStringLiteral("2027-03-10 21:00:00"));
            for (int i = 0; i < 3; ++i)
                s.model.addRecord(0, 21, {i < 1, true, true}, true);
            dayStart = s.model.dayStart();
            s.screen->show();
            QVERIFY(s.touchDay(0));
            QCOMPARE(s.figures(), (QStringList{"16/7/43.75%", "3/1/33.33%", "19/8/42.11%", chart(8, 12, {{8, 7}}),
                                               chart(20, 12, {{21, 1}})}));

            setHours(s, {8, 0, 0, 8});
            QCOMPARE(s.figures(), byEightToMidnight);
            // A later morning start: the running day still begins at 08:00.
            setHours(s, {10, 21, 21, 10});
            QCOMPARE(s.figures(), byTenToNine);
            QCOMPARE(s.model.dayStart(), dayStart);
            // What the program does at its end.
            s.model.flush();
            const CountGroupList stored = readDayFile(QStringLiteral("ResStatistics.db"));
            QCOMPARE(stored.groups.size(), 1);
            QCOMPARE(stored.groups[0].morningStart, 8);
            QCOMPARE(stored.groups[0].nightStart, 21);
        }
        Screen restarted(QStringLiteral("2027-03-10 21:05:00"), &inst);
        QCOMPARE(restarted.model.dayStart(), dayStart);
        restarted.screen->show();
        QVERIFY(restarted.touchDay(0));
        QCOMPARE(restarted.figures(), byTenToNine);
    }

    // Hours that cannot be kept (the disk takes no whole file) are not
    // taken: the box names the file and the reason, and the figures, the
    // hours and the file stay as they were.
    void confirmedHoursNotKeptStayAsTheyWere()
    {
        Screen s(QStringLiteral("2027-03-10 21:00:00"));
        s.model.addRecord(0, 21, {true, true, true}, true);
        s.screen->show();
        QVERIFY(s.touchDay(0));
        const QStringList before = s.figures();
        const QByteArray file = TestInstall::readFile(QStringLiteral("resstatistics.json"));
        s.screen->hourSelector(1)->setCurrentIndex(0);
        s.screen->hourSelector(2)->setCurrentIndex(0);
        QStringList seen;
        ModalAnswerer::answerEach({true, true}, &seen);
        {
            const FileSizeLimit full(16);
            QVERIFY(full.isSet());
            s.screen->SlotConfirm();
        }
        QCOMPARE(seen.size(), 2);
        QVERIFY2(seen.at(1).contains(QLatin1String("resstatistics.json: ")), qPrintable(seen.at(1)));
        QCOMPARE(s.model.morningsEnd, 20);
        QCOMPARE(s.model.nightStart, 20);
        QCOMPARE(TestInstall::readFile(QStringLiteral("resstatistics.json")), file);
        s.screen->show();
        QVERIFY(s.touchDay(0));
        QCOMPARE(s.figures(), before);
        QCOMPARE(s.screen->hourSelector(1)->currentIndex(), 20);
    }

    void histogramGeometry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("ok");
        QTest::addColumn<QList<int>>("ng");
        QTest::addColumn<int>("step");
        QTest::addColumn<QRect>("firstOk");
        QTest::addColumn<QRect>("firstNg");
        QTest::addColumn<QRect>("firstNgLabel");
        QList<int> ten = QVector<int>(12, 0).toList();
        ten[0] = 10;
        QTest::newRow("one bar of 10") << 12 << ten << QVector<int>(12, 0).toList() << 116 << QRect(78, 40, 58, 360)
                                       << QRect(136, 400, 58, 0) << QRect(136, 380, 58, 20);
        QTest::newRow("half height") << 2 << QList<int>({5, 0}) << QList<int>({10, 2}) << 503
                                     << QRect(272, 220, 251, 180) << QRect(523, 40, 251, 360)
                                     << QRect(523, 40, 251, 20);
        QTest::newRow("all zero") << 3 << QList<int>({0, 0, 0}) << QList<int>({0, 0, 0}) << 377
                                  << QRect(209, 400, 188, 0) << QRect(397, 400, 188, 0) << QRect(397, 380, 188, 20);
    }
    void histogramGeometry()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, ok);
        QFETCH(QList<int>, ng);
        QFETCH(int, step);
        QFETCH(QRect, firstOk);
        QFETCH(QRect, firstNg);
        QFETCH(QRect, firstNgLabel);
        int maxY = 0;
        for (int v : ok + ng)
            maxY = qMax(maxY, v);
        const HistogramLayout l = histogramLayout(QSize(1550, 420), count, maxY, ok, ng);
        QCOMPARE(l.step, step);
        QCOMPARE(l.okBars.size(), count);
        QCOMPARE(l.okBars.first(), firstOk);
        QCOMPARE(l.ngBars.first(), firstNg);
        QCOMPARE(l.ngLabels.first(), firstNgLabel);
        QCOMPARE(l.ticks.first(), QLine(step + 20, 390, step + 20, 400));
        QCOMPARE(l.xAxis, QLine(0, 400, 1550, 400));
        QCOMPARE(l.okSwatch, QRect(1410 - (step / 2 + 5), 5, step / 2, 30));
    }

    // The drawn chart: a 10 among zeros is a green bar 360 px high left of
    // its tick, a 5 beside it a red bar half as high right of the next tick.
    void histogramPixels()
    {
        QList<int> ok = QVector<int>(12, 0).toList();
        QList<int> ng = ok;
        ok[0] = 10;
        ng[1] = 5;
        Histogram chart(nullptr, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, ok, ng);
        chart.setFixedSize(1550, 420);
        QCOMPARE(chart.maximum(), 10);
        QImage image(chart.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        chart.render(&image);
        auto isGreen = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return c.green() > 200 && c.red() < 100 && c.blue() < 100;
        };
        auto isRed = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return c.red() > 200 && c.green() < 100 && c.blue() < 100;
        };
        QVERIFY(isGreen(80, 398));
        QVERIFY(isGreen(80, 62));
        QVERIFY(isGreen(133, 200));
        QVERIFY(!isGreen(80, 38));   // above the bar
        QVERIFY(!isGreen(137, 200)); // right of the tick
        // Second position: tick at 252, red bar 180 px high right of it.
        QVERIFY(isRed(254, 398));
        QVERIFY(isRed(308, 222));
        QVERIFY(!isRed(308, 218));
        QVERIFY(!isRed(250, 300));
        // Empty chart: axes only.
        chart.modifyDataAxisY({}, {});
        QCOMPARE(chart.count(), 0);
        QCOMPARE(chart.maximum(), 0);
    }
};

QTEST_MAIN(TestStatisticsWidget)
#include "tst_statisticswidget.moc"
