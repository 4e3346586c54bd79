// Fills a demo installation with what its cameras need:
//   mm_demo_setup <installation dir> <build dir> [--language zh|en|tw|ja]
// Two folder cameras of a real kind (one box cavity, two round cavities)
// and one simulated camera, each serving the opened mold empty twice and
// then with a part left in it, ten seconds per picture; the configuration
// goes to foldercam/cameras.json unless the installation already has one.
// While neither camera has a region (a new installation, or PARAM.db back
// to its spare) it teaches the mold check of both cameras (a white-area
// region per cavity: a part left in the mold fails it), lets an NG alarm
// clear itself after 3 s, so the demo runs OK and NG cycles on its own, and
// switches the HTTP API on. What was taught or changed since is left as it
// is. --language stores the panel's language in PARAM.db.
// A PARAM.db that cannot be used is left alone (SN.db is never opened): the
// monitor finds it at its start and offers to restore it.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <memory>

#include "core/dbrecovery.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "moldpicture.h"
#include "vision/cammersingleton.h"

namespace {

bool writeCameraFolder(const QDir& install, const QString& folder, int layout)
{
    const QSize size(1280, 1024);
    if (!QDir().mkpath(install.filePath(folder)))
        return false;
    const QDir dir(install.filePath(folder));
    const QImage empty = MoldPicture::draw(size, false, layout);
    const QImage part = MoldPicture::draw(size, true, layout);
    return empty.save(dir.filePath(QStringLiteral("frame_01.png"))) &&
           empty.save(dir.filePath(QStringLiteral("frame_02.png"))) &&
           part.save(dir.filePath(QStringLiteral("frame_03.png")));
}

QJsonObject camera(const QString& serial, const QString& folder)
{
    return QJsonObject{{QStringLiteral("serial"), serial},
                       {QStringLiteral("images"), folder},
                       {QStringLiteral("fps"), 10},
                       {QStringLiteral("secondsPerImage"), 10}};
}

// Cavities of the pictures' layouts, inside their walls, in image pixels
// of the 1280 x 1024 frames.
QVector<QRect> cavityRegions(int layout)
{
    if (layout == 1)
        return {QRect(305, 345, 255, 255), QRect(715, 345, 255, 255)};
    return {QRect(420, 320, 440, 310)};
}

// The mold check (detection 1) of camera `index`: one white-area region per
// cavity, stored in screen coordinates of a 1920 x 1080 panel.
bool teachCamera(QSqlQuery& query, int index, int layout)
{
    auto model = std::make_unique<CammerSingleton>(nullptr, index);
    std::fill(std::begin(model->roiCount), std::end(model->roiCount), 0);
    const double sx = 1920.0 / 1280.0, sy = 1080.0 / 1024.0;
    for (const QRect& r : cavityRegions(layout)) {
        const int n = model->roiCount[1]++;
        model->roiType[1][n] = CammerSingleton::KindRect;
        model->funcType[1][n] = 5; // white area: fails above param2 pixels at or above param1
        model->param1[1][n] = 195;
        model->param2[1][n] = 500;
        model->rects[1][n].rect = QRect(QPoint(qRound(r.left() * sx), qRound(r.top() * sy)),
                                        QPoint(qRound(r.right() * sx), qRound(r.bottom() * sy)));
    }
    query.prepare(QStringLiteral("insert or ignore into cameraparam(name, value) values(?, '')"));
    query.addBindValue(QStringLiteral("camera%1").arg(index));
    return query.exec() && model->SaveDatatoDB(query);
}

enum class ParamState
{
    Unusable,
    Fresh,
    Taught
};

// Whether camera `index` has a region stored: a row that is not the empty
// list counts as taught, whatever else it holds.
bool hasRegions(QSqlQuery& query, int index)
{
    query.prepare(QStringLiteral("select value from cameraparam where name=?"));
    query.addBindValue(QStringLiteral("camera%1").arg(index));
    if (!query.exec() || !query.next())
        return false;
    const QString text = query.value(0).toString();
    if (text.trimmed().isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return !doc.isObject() || !doc.object().value(QStringLiteral("rois")).toArray().isEmpty();
}

// Unusable when the stored parameter set cannot be read, as the monitor
// would find it; Fresh while neither camera has a region.
ParamState paramState(QSqlQuery& query)
{
    query.prepare(QStringLiteral("select value from sysparam where name=?"));
    query.addBindValue(QStringLiteral("paramsjson"));
    if (!query.exec())
        return ParamState::Unusable;
    const QString text = query.next() ? query.value(0).toString() : QString();
    if (!text.isEmpty() && !QJsonDocument::fromJson(text.toUtf8()).isObject())
        return ParamState::Unusable;
    return hasRegions(query, 0) || hasRegions(query, 1) ? ParamState::Taught : ParamState::Fresh;
}

// The demo's NG alarm clears itself so that cycling goes on unattended;
// that is no setting for a machine, and the demo says so.
const char* const kSelfClearingNote =
    "mm_demo_setup: the demo's NG alarm releases itself after 3 s (isNGAlarmPulse1 on, pulse3 30), the "
    "clamp permitted with the part still in; not the default: switch it off before using these settings "
    "on a machine, where an NG alarm must stand until the operator releases it";

// Teaches the demo on a fresh PARAM.db and stores `language` (-1: keep).
// Returns Unusable without writing when the file cannot be used.
// `selfClearing`: the stored set has the NG alarm release itself.
ParamState teachDemo(const QDir& install, int language, bool* ok, bool* selfClearing)
{
    const QString file = install.filePath(QStringLiteral("PARAM.db"));
    ParamState state = ParamState::Unusable;
    *ok = true;
    {
        QSqlDatabase db;
        QSqlQuery query;
        if (DbRecovery::openExisting(db, query, QStringLiteral("demo_setup"), file)) {
            state = paramState(query);
            WizardPara para;
            if (state == ParamState::Taught && language < 0 && para.LoadDatafromDB(query))
                *selfClearing = para.isNGAlarmPulse1 != 0;
            if (state != ParamState::Unusable && (state == ParamState::Fresh || language >= 0)) {
                *ok = para.LoadDatafromDB(query);
                if (state == ParamState::Fresh) {
                    para.trigInDelay[1] = 5;
                    para.isNGAlarmPulse1 = 1;
                    para.pulse3 = 30;
                    para.numPicNG = 20;
                    para.numPicOK = 20;
                }
                if (language >= 0)
                    gLan = language; // stored as the set's language
                *ok = *ok && para.SaveDatatoDB(query);
                *selfClearing = para.isNGAlarmPulse1 != 0;
                if (state == ParamState::Fresh)
                    *ok = *ok && teachCamera(query, 0, 0) && teachCamera(query, 1, 1);
            }
            query = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo_setup"));
    return state;
}

// The demo switches the HTTP API on, so it can be tried with curl on port 10100.
bool switchApiOn(const QDir& install)
{
    const QString netConfig = install.filePath(QStringLiteral("cnt_net/config.json"));
    QJsonObject net;
    {
        QFile in(netConfig);
        if (in.open(QIODevice::ReadOnly))
            net = QJsonDocument::fromJson(in.readAll()).object();
    }
    net.insert(QStringLiteral("device_workapifunc"), true);
    QSaveFile out(netConfig);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(net).toJson(QJsonDocument::Indented)) < 0 ||
        !out.commit()) {
        QTextStream(stderr) << "mm_demo_setup: cannot write " << netConfig << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    const QStringList languages{QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("tw"), QStringLiteral("ja")};
    int language = -1;
    const int option = args.indexOf(QStringLiteral("--language"));
    if (option > 0) {
        language = languages.indexOf(args.value(option + 1));
        args.erase(args.begin() + option, args.begin() + qMin(option + 2, args.size()));
    }
    if (args.size() != 3 || (option > 0 && language < 0)) {
        QTextStream(stderr) << "usage: mm_demo_setup <installation dir> <build dir> [--language zh|en|tw|ja]\n";
        return 2;
    }
    const QDir install(args.at(1));
    if (!install.exists()) {
        QTextStream(stderr) << "mm_demo_setup: no installation at " << args.at(1) << "\n";
        return 1;
    }
    const QString cam0 = QStringLiteral("foldercam/images/cam0");
    const QString cam1 = QStringLiteral("foldercam/images/cam1");
    if (!writeCameraFolder(install, cam0, 0) || !writeCameraFolder(install, cam1, 1)) {
        QTextStream(stderr) << "mm_demo_setup: cannot write the camera pictures\n";
        return 1;
    }
    const QString config = install.filePath(QStringLiteral("foldercam/cameras.json"));
    if (!QFileInfo::exists(config)) {
        const QJsonObject doc{
            {QStringLiteral("real"),
             QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("FC20250001"), cam0),
                                                                camera(QStringLiteral("FC20250002"), cam1)}}}},
            {QStringLiteral("simulated"),
             QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("SIMCAM0001"), cam0)}}}}};
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(doc).toJson()) < 0) {
            QTextStream(stderr) << "mm_demo_setup: cannot write " << config << "\n";
            return 1;
        }
    }
    // The regions store their detection kind by its text-table name.
    main_init();
    bool ok = true;
    bool selfClearing = false;
    switch (teachDemo(install, language, &ok, &selfClearing)) {
    case ParamState::Unusable:
        QTextStream(stderr) << "mm_demo_setup: PARAM.db "
                            << DbRecovery::problem(install.filePath(QStringLiteral("PARAM.db")))
                            << "; left as it is for the monitor to find\n";
        return 0;
    case ParamState::Taught:
        break;
    case ParamState::Fresh:
        if (ok && !switchApiOn(install))
            return 1;
        break;
    }
    if (selfClearing)
        QTextStream(stdout) << kSelfClearingNote << "\n";
    if (!ok) {
        QTextStream(stderr) << "mm_demo_setup: cannot store the demo's settings in PARAM.db\n";
        return 1;
    }
    return 0;
}
