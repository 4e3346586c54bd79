#pragma once
// The HTTP API against a running server on a free port of 127.0.0.1,
// driven with curl, for the test programs of its answers (tst_httpapi.cpp),
// its record answers (tst_httpapirecords.cpp) and its subscriptions and
// pushes (tst_httpapipush.cpp): one installation and one server for a whole
// program, made by the program's initTestCase (setUp), and what more than
// one of the programs uses.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtTest>
#include <memory>
#include <tuple>

#include "apicall.h"
#include "core/main.h"
#include "core/mainhooks.h"
#include "net/apihooks.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "testinstall.h"
#include "waits.h"

using Answer = ApiAnswer;

class HttpApiTest
{
protected:
    // The installation, two cameras, the device's identity and the server
    // with the API on.
    void setUp()
    {
        install.reset(new TestInstall);
        QVERIFY2(install->isValid(), qPrintable(install->error()));
        numCamera = 2;
        gDNum = 2;
        gDeviceID = QStringLiteral("SN-0042");
        HttpApiServer::setListenPort(0);
        net = ZORB_NETMN::getInstance();
        configure(true);
    }
    void tearDown() { apiHooks() = ApiHooks(); }

    // The network configuration with the API on or off, the services
    // started again on it.
    void configure(bool api)
    {
        QJsonObject o{{QStringLiteral("devicename"), QStringLiteral("press-7")},
                      {QStringLiteral("device_workapifunc"), api}};
        QVERIFY(
            TestInstall::writeFile(install->path(QStringLiteral("cnt_net/config.json")), QJsonDocument(o).toJson()));
        net->initStart();
        port = net->httpApi->listenPort();
        QVERIFY(port != 0);
    }

    Answer call(const QString& route, const QByteArray& body, int maxSeconds = kWaitMs / 1000)
    {
        return callApi(port, route, body, maxSeconds);
    }

    // Registers each (address, port, topic); the entries listed in the answer.
    QJsonArray subscribe(const QList<std::tuple<QString, int, QString>>& entries)
    {
        QJsonArray list;
        for (const auto& e : entries)
            list.append(QJsonObject{{"subscriber_ip", std::get<0>(e)},
                                    {"subscriber_port", std::get<1>(e)},
                                    {"subscriber_topic", std::get<2>(e)}});
        const QByteArray body = QJsonDocument(QJsonObject{{"subscriber", list}}).toJson(QJsonDocument::Compact);
        return call(QStringLiteral("/v18/http/subscriber_baseinfo"), body)
            .result()
            .value(QStringLiteral("subscribe_result"))
            .toArray();
    }

    QString answerDir() const { return QDir(net->workspace).filePath(QStringLiteral("tmp")); }
    // The record answers written beside now.
    QStringList answerFiles() const { return QDir(answerDir()).entryList(QDir::Files); }

    std::unique_ptr<TestInstall> install;
    ZORB_NETMN* net = nullptr;
    quint16 port = 0;
};

// A small red JPEG picture.
inline QByteArray jpegBytes()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return out;
}

// The operation-log rows the API writes, while it lives.
struct RecordRows : MainHooks
{
    QStringList rows;
    MainHooks* before = gpMainHooks;
    RecordRows() { gpMainHooks = this; }
    ~RecordRows() override { gpMainHooks = before; }
    void InsertRecord(QString remark, QString) override { rows << remark; }
    void FLushAll() override {}
    bool saveMode() const override { return false; }
    void setSaveMode(bool) override {}
};
