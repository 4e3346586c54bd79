// The discovery datagrams byte for byte, hostile datagrams against the
// readers, the force-IP address plan and the address helpers.
#include <QtTest>

#include <arpa/inet.h>
#include <cstring>

#include "camsdk/discoveryclient.h"
#include "camsdk/discoveryresponder.h"
#include "camsdk/forceipplan.h"
#include "camsdk/netutil.h"

namespace {

// Copies by length, so the NUL bytes that fill most of a packet survive; building from a C string
// would stop at the first one.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), int(s.size()));
}

// Spaces in the text only group bytes into fields for the reader; they are removed before
// decoding.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The result is in network byte order: its bytes in memory run in the order of the dotted text, as
// they do in a packet. Records and checks that take a quint32 address here expect that form, not a
// host-order number.
quint32 addr(const char* dotted)
{
    return inet_addr(dotted);
}

gvcp_discover_ack_payload camera(const char* id, const char* requester, const char* ip, const char* mask)
{
    gvcp_discover_ack_payload p;
    // A shorter identity is padded with NULs by strncpy, and one that is too long is cut before
    // the last byte of the field, which strncpy never writes.
    std::strncpy(p.deviceId, id, sizeof p.deviceId - 1);
    p.requesterIp = addr(requester);
    p.deviceIp = addr(ip);
    p.deviceMask = addr(mask);
    return p;
}

// Interfaces carry their addresses as text, while camera records hold them as binary network-order
// values, so the plan has to compare across the two forms.
DeviceNetInfo_Detail iface(const char* name, const char* ip, const char* mask, const char* mac)
{
    DeviceNetInfo_Detail d;
    d.name = QString::fromLatin1(name);
    d.ip = QString::fromLatin1(ip);
    d.mask = QString::fromLatin1(mask);
    d.mac = QString::fromLatin1(mac);
    return d;
}

// Two interfaces on 192.168.1.0/24 (.10 and .12) and one on 10.1.0.0/16.
QMap<QString, DeviceNetInfo_Detail> plantInterfaces()
{
    QMap<QString, DeviceNetInfo_Detail> interfaces;
    interfaces.insert("02:00:00:00:00:01", iface("eth0", "192.168.1.10", "255.255.255.0", "02:00:00:00:00:01"));
    interfaces.insert("02:00:00:00:00:02", iface("eth1", "10.1.0.1", "255.255.0.0", "02:00:00:00:00:02"));
    interfaces.insert("02:00:00:00:00:03", iface("eth2", "192.168.1.12", "255.255.255.0", "02:00:00:00:00:03"));
    return interfaces;
}

} // namespace

// Checks the packet builders, readers and helpers through static or free functions, so no client
// or responder object is created and no network is needed. Qt Test runs each slot on its own; a
// slot named with the suffix _data first fills a table, and the slot without the suffix then runs
// once for every row, fetching the columns by name. A column's name and type must therefore agree
// in both.
class TestPackets : public QObject
{
    Q_OBJECT
private slots:
    void commands();
    void discoveryAck();
    void forceIpAck();
    void textFieldsStayInsideTheirWidth();
    void hostileDatagrams_data();
    void hostileDatagrams();
    void forceIpPlan_data();
    void forceIpPlan();
    void forceIpPlanFillsASubnet();
    void addressHelpers();
    void macTexts();
    void identities();
    void responderChecks_data();
    void responderChecks();
};

void TestPackets::commands()
{
    // The eight header bytes are two leading bytes, the code, the payload length and a closing 00
    // 01, two bytes each. A discovery has no payload, so its length is 0 and the packet ends
    // there.
    QCOMPARE(bytes(UDP_ACam_Client::gvcp_cmd_discover()), hex("42 11 00 02 00 00 00 01"));
    QCOMPARE(bytes(UDP_ACam_Client::gvcp_cmd_rebootdaemon()),
             hex("42 11 00 82 00 10 00 01  02 00 00 00  00 00 00 00  00 00 00 00 00 00 00 00"));
    // Sub-command and time little-endian, the header's length big-endian.
    QCOMPARE(bytes(gvcp::cmdPrivate(gvcp::SetTime, 1700000000000LL)),
             hex("42 11 00 82 00 10 00 01  01 00 00 00  00 00 00 00  00 68 E5 CF 8B 01 00 00"));
    // The acknowledgement has the same payload layout as the command; only the two leading bytes,
    // now zero, and the code, 83 instead of 82, differ.
    QCOMPARE(bytes(gvcp::ackPrivate(gvcp::RestartDaemon, 1700000000000LL)),
             hex("00 00 00 83 00 10 00 01  02 00 00 00  00 00 00 00  00 68 E5 CF 8B 01 00 00"));
    const QByteArray uptime = bytes(UDP_ACam_Client::gvcp_cmd_uptime());
    // The time is taken from the running clock, so only the header and the sub-command can be
    // compared exactly. The time starts at byte 16: 8 of header, 4 of sub-command and 4 zero
    // bytes.
    QCOMPARE(uptime.left(12), hex("42 11 00 82 00 10 00 01 01 00 00 00"));
    QVERIFY(qFromLittleEndian<qint64>(uptime.constData() + 16) > 0);

    // 64 bytes are the 8 of the header plus 00 38, which is 56, of payload. Bytes 8 to 19 stay
    // zero, address, mask and gateway follow at 20, 24 and 28, and the identity fills 32 to 63.
    QByteArray forceIp(64, '\0');
    forceIp.replace(0, 8, hex("42 11 00 04 00 38 00 01"));
    forceIp.replace(20, 12, hex("C0 A8 01 14  FF FF FF 00  C0 A8 01 14"));
    forceIp.replace(32, 10, "camera-one");
    QCOMPARE(bytes(UDP_ACam_Client::gvcp_cmd_forceip("192.168.1.20", "255.255.255.0", "192.168.1.20", "camera-one")),
             forceIp);
    // Texts that are no address give FF FF FF FF.
    const QByteArray bad = bytes(UDP_ACam_Client::gvcp_cmd_forceip("", "abc", "10.0.0.1", "x"));
    // The valid third address after two bad ones shows that each text is converted by itself and a
    // failure does not spoil its neighbour.
    QCOMPARE(bad.mid(20, 12), hex("FF FF FF FF  FF FF FF FF  0A 00 00 01"));
}

void TestPackets::discoveryAck()
{
    const QByteArray ack =
        bytes(UDP_ACam_Server::gvcp_ack_discover("SC_#0123abcd_#20261214_11462412", "192.168.1.10", "192.168.1.20",
                                                 "255.255.255.0", "192.168.1.1", "00:1a:2b:3c:4d:5e"));
    // 224 bytes are the 8 of the header plus 00 D8, which is 216, of payload. Starting from zeros
    // makes the comparison cover the gaps between the fields too, such as the two bytes after the
    // MAC.
    QByteArray expected(224, '\0');
    // After the header come the MAC at 8, the requester at 16, then the camera's address, mask and
    // gateway at 20, 24 and 28. The requester stands before the camera's own address; swapping
    // them would make the client read its own address as the camera's.
    expected.replace(0, 32,
                     hex("00 00 00 03 00 D8 00 01  00 1A 2B 3C 4D 5E 00 00  C0 A8 01 0A  C0 A8 01 14"
                         "FF FF FF 00  C0 A8 01 01"));
    expected.replace(32, 3, "GEV");
    expected.replace(64, 14, gvcp::kModelText);
    expected.replace(96, 20, "V2.8.6 180210 143913");
    expected.replace(128, 11, gvcp::kMakerText);
    expected.replace(176, 31, "SC_#0123abcd_#20261214_11462412");
    QCOMPARE(ack, expected);
    // The replacements above keep the expected packet at 224 bytes only while the texts are as
    // long as the bytes they replace. If either constant changes its length, the numbers 14 and 11
    // there must change with it.
    QCOMPARE(int(std::strlen(gvcp::kModelText)), 14);
    QCOMPARE(int(std::strlen(gvcp::kMakerText)), 11);

    // A MAC text without colons leaves the MAC bytes zero.
    const QByteArray noColons =
        bytes(UDP_ACam_Server::gvcp_ack_discover("x", "1.2.3.4", "1.2.3.5", "255.0.0.0", "1.2.3.1", "001a2b3c4d5e"));
    QCOMPARE(noColons.mid(8, 6), QByteArray(6, '\0'));

    // The client's record is the payload: its fields sit at the documented offsets.
    gvcp::Header h;
    QVERIFY(gvcp::readHeader(ack, &h));
    // The reader returns host-order numbers: the bytes 00 D8 must come out as 216, where an
    // unconverted little-endian read would give 55296.
    QCOMPARE(int(h.code), 3);
    QCOMPARE(int(h.length), 216);
    gvcp_discover_ack_payload p;
    gvcp::copyPayload(ack, h, &p, sizeof p);
    QCOMPARE(gvcp::addressText(p.deviceIp), QStringLiteral("192.168.1.20"));
    QCOMPARE(gvcp::addressText(p.requesterIp), QStringLiteral("192.168.1.10"));
    QCOMPARE(gvcp::fieldText(p.deviceId, sizeof p.deviceId), QStringLiteral("SC_#0123abcd_#20261214_11462412"));
    QCOMPARE(gvcp::fieldText(p.model, sizeof p.model), QString::fromLatin1(gvcp::kModelText));
}

void TestPackets::forceIpAck()
{
    const QByteArray ack = bytes(
        UDP_ACam_Server::gvcp_ack_forceip("cam", "10.0.0.1", "10.0.0.2", "255.0.0.0", "10.0.0.2", "02:00:00:00:00:0b"));
    QByteArray expected(64, '\0');
    // Unlike the command, which leaves bytes 8 to 19 zero, the acknowledgement carries the
    // camera's MAC at 8 and the requester's address at 16. From byte 20 on, both share one layout.
    expected.replace(0, 32,
                     hex("00 00 00 05 00 38 00 01  02 00 00 00 00 0B 00 00  0A 00 00 01  0A 00 00 02"
                         "FF 00 00 00  0A 00 00 02"));
    expected.replace(32, 3, "cam");
    QCOMPARE(ack, expected);
    const QByteArray time = bytes(UDP_ACam_Server::gvcp_ack_updatetime());
    QCOMPARE(time.left(12), hex("00 00 00 83 00 10 00 01 01 00 00 00"));
}

void TestPackets::textFieldsStayInsideTheirWidth()
{
    // 31 characters are the longest name that fits a 32-byte field together with its closing NUL,
    // so this one must arrive whole.
    const QByteArray name31(31, 'a');
    const QByteArray cmd = bytes(gvcp::cmdForceIp("1.1.1.1", "255.0.0.0", "1.1.1.1", name31.constData()));
    QCOMPARE(cmd.size(), 64);
    QCOMPARE(cmd.mid(32, 31), name31);
    QCOMPARE(cmd.at(63), '\0');
    // 32 characters or more are cut to 31, the field keeps its NUL.
    const QByteArray name40(40, 'b');
    const QByteArray cut = bytes(gvcp::cmdForceIp("1.1.1.1", "255.0.0.0", "1.1.1.1", name40.constData()));
    QCOMPARE(cut.size(), 64);
    QCOMPARE(cut.mid(32), QByteArray(31, 'b') + '\0');
    // In the command the identity is the last field, so an overrun would show in the packet's
    // size. Here 16 more bytes follow it, and they must still be zero after an overlong name.
    const QByteArray ack = bytes(gvcp::ackDiscover(name40.constData(), "", "", "", "", ""));
    QCOMPARE(ack.size(), 224);
    QCOMPARE(ack.mid(176, 32), QByteArray(31, 'b') + '\0');
    QCOMPARE(ack.mid(208), QByteArray(16, '\0'));
}

void TestPackets::hostileDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("isPacket");
    QTest::addColumn<int>("copied"); // bytes of a 216-byte record that were taken from the datagram
    // The expected count is the smallest of three numbers: the length the header claims, the bytes
    // that really follow the header, and the 216 of the record. For the second row that is the
    // smallest of 65535, 3000 and 216; for the third, of 216, 20 and 216.
    QByteArray huge = hex("00 00 00 03 FF FF 00 01");
    huge += QByteArray(3000, 'x');
    QByteArray shortAck = hex("00 00 00 03 00 D8 00 01");
    shortAck += QByteArray(20, 'y');
    QByteArray lyingShort = hex("00 00 00 03 00 04 00 01");
    lyingShort += QByteArray(200, 'z');
    // One byte short of a header, so the reader must refuse it even though the code and length are
    // already complete.
    QTest::newRow("7 bytes") << hex("00 00 00 03 00 D8 00") << false << 0;
    QTest::newRow("length 65535 over 3000 bytes") << huge << true << 216;
    QTest::newRow("length 216 over 20 bytes") << shortAck << true << 20;
    QTest::newRow("length 4 over 200 bytes") << lyingShort << true << 4;
    QTest::newRow("header only") << hex("00 00 00 03 00 D8 00 01") << true << 0;
}

void TestPackets::hostileDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, isPacket);
    QFETCH(int, copied);
    gvcp::Header h;
    QCOMPARE(gvcp::readHeader(datagram, &h), isPacket);
    // A refused datagram gives no header to go on with, so the copy checks below apply only to
    // accepted ones.
    if (!isPacket)
        return;
    // A guard record after the payload catches a copy past the record.
    const int size = int(sizeof(gvcp_discover_ack_payload));
    // The fill is not zero on purpose: the part of the record that the datagram does not cover
    // must then have been cleared by copyPayload itself, and the 64 bytes behind the record must
    // still hold the fill.
    QByteArray memory(size + 64, char(0xA5));
    gvcp::copyPayload(datagram, h, memory.data(), size);
    QCOMPARE(memory.left(copied), datagram.mid(8, copied));
    QCOMPARE(memory.mid(copied, size - copied), QByteArray(size - copied, '\0'));
    QCOMPARE(memory.mid(size), QByteArray(64, char(0xA5)));
    // An identity without NUL is read within its 32 bytes.
    QVERIFY(gvcp::fieldText(memory.constData() + 168, 32).size() <= 32);

    // The private command's reader takes at most its 16 bytes.
    QByteArray priv = hex("42 11 00 82 FF FF 00 01 02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    priv += QByteArray(100, char(0xFF));
    gvcp::Header ph;
    QVERIFY(gvcp::readHeader(priv, &ph));
    const gvcp::PrivatePayload p = gvcp::readPrivate(priv, ph);
    QCOMPARE(p.subCommand, quint32(2));
    QCOMPARE(p.timeMs, qint64(1));
}

void TestPackets::forceIpPlan_data()
{
    // Cameras as "identity requester address mask", comma separated; the plan
    // as "source identity address mask gateway", comma separated.
    QTest::addColumn<QString>("cameras");
    QTest::addColumn<QString>("plan");
    QTest::newRow("inside the subnet, no collision: nothing to send") << "a 192.168.1.10 192.168.1.50 255.255.255.0"
                                                                      << "";
    QTest::newRow("another subnet: next to the interface") << "a 192.168.1.10 10.0.0.7 255.0.0.0"
                                                           << "192.168.1.10 a 192.168.1.11 255.255.255.0 192.168.1.11";
    // The cameras are listed as b, then a, to show that the order of the table's keys decides and
    // not the order of insertion: a keeps .50 and b moves on to .51.
    QTest::newRow("two cameras on one address: the first by identity keeps it")
        << "b 192.168.1.10 192.168.1.50 255.255.255.0, a 192.168.1.10 192.168.1.50 255.255.255.0"
        << "192.168.1.10 b 192.168.1.51 255.255.255.0 192.168.1.51";
    // .254 is not handed out, so the octet after .253 is .1, which is free here.
    QTest::newRow("collision at .253 wraps to .1")
        << "a 192.168.1.10 192.168.1.253 255.255.255.0, b 192.168.1.10 192.168.1.253 255.255.255.0"
        << "192.168.1.10 b 192.168.1.1 255.255.255.0 192.168.1.1";
    QTest::newRow("camera on the interface's own address") << "a 192.168.1.10 192.168.1.10 255.255.255.0"
                                                           << "192.168.1.10 a 192.168.1.11 255.255.255.0 192.168.1.11";
    QTest::newRow("requester that is no local address: left out") << "a 192.168.7.7 10.0.0.7 255.0.0.0"
                                                                  << "";
    QTest::newRow("inside the second interface's subnet") << "a 10.1.0.1 10.1.0.2 255.255.0.0"
                                                          << "";
    // .12 belongs to eth2. Being inside the right subnet is not enough: an address held by any
    // local interface counts as taken, and the search goes on from there to .13.
    QTest::newRow("camera on another interface's address") << "a 192.168.1.10 192.168.1.12 255.255.255.0"
                                                           << "192.168.1.10 a 192.168.1.13 255.255.255.0 192.168.1.13";
}

void TestPackets::forceIpPlan()
{
    QFETCH(QString, cameras);
    QFETCH(QString, plan);
    const QMap<QString, DeviceNetInfo_Detail> interfaces = plantInterfaces();
    QMap<QString, gvcp_discover_ack_payload> table;
    // Skipping empty parts turns an empty plan text into an empty list instead of a list with one
    // blank entry, which could never match a plan without entries.
    for (const QString& c : cameras.split(',', Qt::SkipEmptyParts)) {
        const QStringList f = c.simplified().split(' ');
        table.insert(f[0], camera(qPrintable(f[0]), qPrintable(f[1]), qPrintable(f[2]), qPrintable(f[3])));
    }
    QStringList got;
    // Each entry is flattened to one line in the format of the plan column, and the lists are
    // compared in order, so the sequence of the commands is tested along with their content.
    for (const ForceIpPlanEntry& e : planForceIp(table, interfaces))
        got << QStringList{e.source, e.identity, e.ip, e.mask, e.gateway}.join(' ');
    QStringList want;
    for (const QString& p : plan.split(',', Qt::SkipEmptyParts))
        want << p.simplified();
    QCOMPARE(got, want);
}

// 300 cameras on one address: the first keeps it, the next take the free
// octets from .51 up, wrapping after .253 to .1, until the 249 tried are
// gone (.47 to .50 are never tried); the rest get nothing.
void TestPackets::forceIpPlanFillsASubnet()
{
    QMap<QString, gvcp_discover_ack_payload> table;
    for (int i = 0; i < 300; ++i) {
        // The map sorts its keys as text. Padding to three digits makes that order the numeric
        // one; without it, "10" would come before "2" and the first and last identities checked
        // below would be different ones.
        const QByteArray id = QByteArray::number(i).rightJustified(3, '0');
        table.insert(id, camera(id.constData(), "192.168.1.10", "192.168.1.50", "255.255.255.0"));
    }
    const QList<ForceIpPlanEntry> plan = planForceIp(table, plantInterfaces());
    QStringList octets;
    for (const ForceIpPlanEntry& e : plan) {
        QVERIFY(e.ip.startsWith("192.168.1.") && e.gateway == e.ip);
        // "192.168.1." is 10 characters long, so what remains is the last octet.
        octets << e.ip.mid(10);
    }
    QStringList want;
    for (int o = 51; o <= 253; ++o)
        want << QString::number(o);
    // .10 and .12 are tried but belong to eth0 and eth2. That leaves 203 addresses from .51 to
    // .253 and 44 from .1 to .46, 247 in all, which is why the last camera served is 247 when 000
    // keeps its place.
    for (int o = 1; o <= 46; ++o)
        if (o != 10 && o != 12)
            want << QString::number(o);
    QCOMPARE(octets, want);
    QCOMPARE(plan.first().identity, QStringLiteral("001"));
    QCOMPARE(plan.last().identity, QStringLiteral("247"));
}

void TestPackets::addressHelpers()
{
    QCOMPARE(getSubNet("192.168.1.77", "255.255.255.0"), QStringLiteral("192.168.1.0"));
    QCOMPARE(getSubNet("192.168.1", "255.255.255.0"), QString());
    QCOMPARE(getSubNet("a.b.c.d", "255.255.255.0"), QString());
    // Groups are not range checked, only cut to their low 8 bits: 300 is 256 + 44, so it counts as
    // 44.
    QCOMPARE(getSubNet("300.1.1.1", "255.0.0.0"), QStringLiteral("44.0.0.0"));
    QString ip = "10.0.0.5";
    QVERIFY(setIPLast(ip, 200));
    QCOMPARE(ip, QStringLiteral("10.0.0.200"));
    // Without four groups the call reports failure and leaves the caller's text as it was; on
    // success it edits that text in place.
    QString three = "10.0.5";
    QVERIFY(!setIPLast(three, 1));
    QCOMPARE(three, QStringLiteral("10.0.5"));
    QCOMPARE(nint2string(addr("192.168.1.20")), std::string("192.168.1.20"));
    // The port is random, so many draws are needed to make a wrong range likely to show. Allowed
    // are 10001 to 65535, except the block from 10410 to 10419.
    for (int i = 0; i < 5000; ++i) {
        const int p = RandPort();
        QVERIFY(p > 10000 && p <= 0xFFFF);
        QVERIFY(p < 10410 || p > 10419);
    }
}

void TestPackets::macTexts()
{
    const unsigned char mac[6] = {0x0A, 0x1b, 0x00, 0xff, 0x10, 0x01};
    // Each byte is written as two lower-case digits with its leading zero, so 0x00 gives "00" and
    // the text always has the same length.
    QCOMPARE(ethaddr2string(mac), std::string("0a:1b:00:ff:10:01"));
    // Distinct starting values make a partial write visible when the malformed text is refused.
    unsigned char out[6] = {1, 2, 3, 4, 5, 6};
    string2ethaddr("aa:bb:cc:dd:ee", out); // five groups: untouched
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 6), hex("01 02 03 04 05 06"));
    string2ethaddr("aa:zz:cc:dd:ee:1ff", out); // not hexadecimal: 0; low 8 bits kept
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 6), hex("AA 00 CC DD EE FF"));
}

void TestPackets::identities()
{
    const QString id = new_uuid();
    QCOMPARE(id.size(), 32);
    // The parts add up to 4 + 8 + 2 + 8 + 1 + 9 = 32 characters. That is one more than a packet's
    // identity field can carry beside its NUL, so the identity on the wire lacks the last digit.
    QVERIFY2(QRegularExpression("^SC_#[0-9a-f]{8}_#\\d{8}_\\d{9}$").match(id).hasMatch(), qPrintable(id));
}

void TestPackets::responderChecks_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("accepted");
    // This is the form the address plan sends, with the gateway equal to the new address, so
    // refusing it would stop every planned move.
    QTest::newRow("gateway is the address") << "192.168.1.11"
                                            << "255.255.255.0"
                                            << "192.168.1.11" << true;
    QTest::newRow("ordinary gateway") << "192.168.1.11"
                                      << "255.255.255.0"
                                      << "192.168.1.1" << true;
    // With no host bits, the address is also the highest one of its subnet. The check for a
    // subnet's broadcast address must not refuse it for that.
    QTest::newRow("/32") << "10.0.0.9"
                         << "255.255.255.255"
                         << "10.0.0.9" << true;
    QTest::newRow("0.0.0.0") << "0.0.0.0"
                             << "255.255.255.0"
                             << "0.0.0.0" << false;
    QTest::newRow("limited broadcast") << "255.255.255.255"
                                       << "255.255.255.0"
                                       << "192.168.1.1" << false;
    // Under this mask the host part is the last octet, and 255 sets all its bits.
    QTest::newRow("subnet broadcast") << "192.168.1.255"
                                      << "255.255.255.0"
                                      << "192.168.1.255" << false;
    QTest::newRow("multicast") << "224.0.0.1"
                               << "255.255.255.0"
                               << "224.0.0.1" << false;
    QTest::newRow("loopback") << "127.0.0.2"
                              << "255.0.0.0"
                              << "127.0.0.2" << false;
    QTest::newRow("holes in the mask") << "192.168.1.11"
                                       << "255.0.255.0"
                                       << "192.168.1.11" << false;
    // A zero mask has no holes, so it needs a refusal of its own.
    QTest::newRow("empty mask") << "192.168.1.11"
                                << "0.0.0.0"
                                << "192.168.1.11" << false;
    QTest::newRow("loopback gateway") << "192.168.1.11"
                                      << "255.255.255.0"
                                      << "127.0.0.1" << false;
    QTest::newRow("no gateway") << "192.168.1.11"
                                << "255.255.255.0"
                                << "0.0.0.0" << false;
}

void TestPackets::responderChecks()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, accepted);
    // The three addresses are passed in network byte order, as they stand in a received packet.
    QCOMPARE(
        UDP_ACam_Server::acceptableAssignment(addr(qPrintable(ip)), addr(qPrintable(mask)), addr(qPrintable(gateway))),
        accepted);
    // The time checks do not depend on the row and simply repeat with each one. They cover a
    // plausible time in milliseconds and values too low and too high to be a clock setting.
    QVERIFY(UDP_ACam_Server::acceptableTime(1700000000000LL));
    QVERIFY(!UDP_ACam_Server::acceptableTime(0));
    QVERIFY(!UDP_ACam_Server::acceptableTime(-1));
    QVERIFY(!UDP_ACam_Server::acceptableTime(std::numeric_limits<qint64>::max()));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPackets)
#include "tst_packets.moc"
