// Roles and rights: the permission tree each role starts with, the lookup
// from an action to a right, the role names, the stored special value and
// the rule for account names used in file names.
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "accounts/accountinfo.h"
#include "accounts/accountmanager.h"

// Table cells are stored by meta type, so the enum has to be declared here before addColumn and
// QFETCH can carry it. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(OperateAction)

namespace {

// The type is set before the reset because the tree is built from the type held at that moment. In
// the other order the record would keep the tree of type 0, with every right denied.
AccountInfo withType(int type)
{
    AccountInfo a;
    a.accounttype = type;
    a.resetAllPermission();
    return a;
}

// An undefined value leaves the "value" member out altogether, which is how the "leaf without
// value" row is made. Anything else is stored as given, so the number 1 stays a number and can
// stand for a value of the wrong kind.
QJsonObject leaf(const QString& name, const QJsonValue& value)
{
    QJsonObject o{{QStringLiteral("objectName"), name}, {QStringLiteral("textName"), name}};
    if (!value.isUndefined())
        o.insert(QStringLiteral("value"), value);
    return o;
}

QJsonObject group(const QString& name, const QJsonArray& childs)
{
    return QJsonObject{{QStringLiteral("objectName"), name}, {QStringLiteral("childs"), childs}};
}

} // namespace

class TestRights : public QObject
{
    Q_OBJECT
private slots:
    void rightsPerRoleAndAction_data();
    void rightsPerRoleAndAction();
    void emptyRecord();
    void treeDecidesNotType();
    void malformedTrees_data();
    void malformedTrees();
    void roleNames();
    void specialValueRoundTripAndPartialUpdate();
    void plainAccountNames_data();
    void plainAccountNames();
};

void TestRights::rightsPerRoleAndAction_data()
{
    QTest::addColumn<OperateAction>("action");
    QTest::addColumn<QString>("name");
    // Granted for types 0, 1, 2, 4, 8.
    QTest::addColumn<QVector<bool>>("granted");
    // Positions follow the role list, not the type numbers: index 3 belongs to type 4. Here types
    // 0 and 1 are refused, while 2, 4 and 8 are granted.
    const QVector<bool> advanced{false, false, true, true, true};
    const QVector<bool> operatorOn{false, true, true, true, true};
    const QVector<bool> makerOnly{false, false, false, false, true};
    const QVector<bool> none{false, false, false, false, false};
    // The name cell serves twice, as the expected result of getPermissionNameByEnum and as the key
    // searched in the tree. Its spelling must therefore equal the objectName of the leaf letter
    // for letter.
    QTest::newRow("input and output") << OperateAction::InputAndOutput << "inputAndOuput" << advanced;
    QTest::newRow("advanced param") << OperateAction::AdvanceParam << "advanceParam" << advanced;
    QTest::newRow("add template") << OperateAction::AddTemplate << "addTemplate" << operatorOn;
    QTest::newRow("not detect cur") << OperateAction::NotDetectCur << "notDetectCur" << operatorOn;
    QTest::newRow("retrain") << OperateAction::Retrain << "retrain" << operatorOn;
    QTest::newRow("stop detect") << OperateAction::StopDetect << "stopDetect" << operatorOn;
    QTest::newRow("delete template") << OperateAction::DeleteTemplate << "deleteTemplate" << operatorOn;
    QTest::newRow("system param") << OperateAction::SystemParam << "systemParam" << operatorOn;
    QTest::newRow("adjust area") << OperateAction::AdjustArea << "adjustArea" << operatorOn;
    QTest::newRow("internal param") << OperateAction::InternalParam << "internalParam" << makerOnly;
    QTest::newRow("special features") << OperateAction::SpecialFeatures << "specialFeatures" << makerOnly;
    // Actions without a right of their own share the name "none". No tree may grant it, so even
    // type 8 is refused.
    QTest::newRow("no action") << OperateAction::NoAction << "none" << none;
    QTest::newRow("admin password login") << OperateAction::AdminPasswordLogin << "none" << none;
    QTest::newRow("plain login") << OperateAction::PlainLogin << "none" << none;
    // A bare number cast to the enum has to end at "none" as well, instead of reaching some other
    // right.
    QTest::newRow("unknown") << static_cast<OperateAction>(0x4002) << "none" << none;
}

void TestRights::rightsPerRoleAndAction()
{
    QFETCH(OperateAction, action);
    QFETCH(QString, name);
    QFETCH(QVector<bool>, granted);
    QCOMPARE(getPermissionNameByEnum(action), name);
    const int types[] = {0, 1, 2, 4, 8};
    for (int i = 0; i < 5; ++i) {
        const AccountInfo a = withType(types[i]);
        // types and granted are read with the same index, so both must keep the same order and
        // length. The message prints the type, since the row name tells only the action.
        QVERIFY2(getAccountPermissionByObjectName(a, name) == granted[i], qPrintable(QString::number(types[i])));
    }
}

void TestRights::emptyRecord()
{
    // No reset is called here: the constructor alone must deliver the complete tree with
    // everything refused.
    const AccountInfo a;
    QCOMPARE(a.accounttype, 0);
    QCOMPARE(a.name, QStringLiteral("未登录"));
    QCOMPARE(a.alias, a.name);
    QVERIFY(a.password.isEmpty());
    QCOMPARE(a.permissions.size(), 3);
    QCOMPARE(a.specialPermissions.size(), 1);
    QCOMPARE(a.specialPermissions.at(0).toObject().value("objectName").toString(),
             QStringLiteral("manufacturerPermission"));
    int leaves = 0;
    for (const QJsonArray& groups : {a.permissions, a.specialPermissions})
        for (const QJsonValue& g : groups)
            for (const QJsonValue& l : g.toObject().value("childs").toArray()) {
                ++leaves;
                // A leaf without the member would give an undefined value, which differs from
                // false. The check thus demands a real boolean in each leaf.
                QCOMPARE(l.toObject().value("value"), QJsonValue(false));
            }
    // Eleven is the number of rights named in rightsPerRoleAndAction_data, leaving out "none". The
    // count also keeps the loop from passing on empty groups.
    QCOMPARE(leaves, 11);
}

void TestRights::treeDecidesNotType()
{
    AccountInfo a = withType(1);
    a.accounttype = 8; // without resetAllPermission the tree stays an operator's
    // A record reset as type 8 grants this right, so the refusal shows that the lookup reads the
    // tree and ignores accounttype. The retrain check below rules out a tree that simply refuses
    // everything.
    QVERIFY(!getAccountPermissionByObjectName(a, "internalParam"));
    QVERIFY(getAccountPermissionByObjectName(a, "retrain"));
}

void TestRights::malformedTrees_data()
{
    QTest::addColumn<QJsonArray>("permissions");
    QTest::addColumn<QJsonArray>("special");
    QTest::addColumn<bool>("granted");
    const QJsonArray yes{group("g", QJsonArray{leaf("retrain", true)})};
    QTest::newRow("group without childs") << QJsonArray{QJsonObject{{"objectName", "g"}}} << QJsonArray() << false;
    QTest::newRow("leaf without value") << QJsonArray{group("g", QJsonArray{leaf("retrain", QJsonValue::Undefined)})}
                                        << QJsonArray() << false;
    // The number 1 is not converted to true; only a JSON boolean can grant.
    QTest::newRow("value not a boolean") << QJsonArray{group("g", QJsonArray{leaf("retrain", 1)})} << QJsonArray()
                                         << false;
    // The searched name sits on the group itself, which has no children. Only entries inside
    // "childs" count as rights.
    QTest::newRow("group node itself") << QJsonArray{group("retrain", QJsonArray())} << QJsonArray() << false;
    // The ordinary tree grants and the special one refuses. The refusal wins because the special
    // groups are read after the ordinary ones and a later match replaces an earlier one.
    QTest::newRow("special scanned last") << yes << QJsonArray{group("s", QJsonArray{leaf("retrain", false)})} << false;
    // Refused in "a", then granted in "b", gives granted. A search that stopped at the first
    // match, or let any refusal win, would fail here.
    QTest::newRow("last group decides") << QJsonArray{group("a", QJsonArray{leaf("retrain", false)}),
                                                      group("b", QJsonArray{leaf("retrain", true)})}
                                        << QJsonArray() << true;
}

void TestRights::malformedTrees()
{
    QFETCH(QJsonArray, permissions);
    QFETCH(QJsonArray, special);
    QFETCH(bool, granted);
    AccountInfo a;
    // Both arrays are replaced, so the retrain leaf of the default tree cannot influence the
    // result.
    a.permissions = permissions;
    a.specialPermissions = special;
    QCOMPARE(getAccountPermissionByObjectName(a, "retrain"), granted);
}

void TestRights::roleNames()
{
    const QStringList names{"未登录", "操作员", "管理员", "初级管理员", "厂家"};
    const int types[] = {0, 1, 2, 4, 8};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(accounttypeStringFromEnum(types[i]), names[i]);
        QCOMPARE(int(accounttypeStringToEnum(names[i])), types[i]);
    }
    // 3 is not a role, although it equals 1 + 2: types are compared as whole numbers, not as bits.
    // Unknown numbers and unknown names both fall back to type 0.
    QCOMPARE(accounttypeStringFromEnum(3), QStringLiteral("未登录"));
    QCOMPARE(int(accounttypeStringToEnum("admin")), 0);
    // The operation log shows a junior administrator as an administrator.
    AccountManager manager;
    // accounttypeStringFromEnum gives type 4 a name of its own, as checked above, so the manager's
    // naming cannot simply be replaced by that function.
    manager.curAccountInfo = withType(4);
    QCOMPARE(manager.curAccountTypeToName(), QStringLiteral("管理员"));
    manager.curAccountInfo = withType(8);
    QCOMPARE(manager.curAccountTypeToName(), QStringLiteral("厂家"));
    manager.curAccountInfo = AccountInfo();
    QCOMPARE(manager.curAccountTypeToName(), QStringLiteral("未登录"));
}

void TestRights::specialValueRoundTripAndPartialUpdate()
{
    AccountInfo a = withType(2);
    a.alias = QStringLiteral("夜班");
    // Multiples of 1/256 are exact in binary, which makes the strict comparison after the trip
    // through text fair. The last one is 127/256 = 0.49609375.
    for (int i = 0; i < 128; ++i)
        a.faceData.append(i / 256.0);
    // This tree differs from the one a new record starts with, so the equality below can only come
    // from the text.
    a.permissions = QJsonArray{group("g", QJsonArray{leaf("retrain", false)})};
    const QString text = accountInfoSpecialValueToString(a);
    QVERIFY(text.endsWith('\n'));
    QVERIFY(text.contains(QStringLiteral("夜班")));

    AccountInfo b;
    accountInfoSpecialValueFromString(b, text);
    QCOMPARE(b.alias, a.alias);
    QCOMPARE(b.faceData, a.faceData);
    QCOMPARE(b.permissions, a.permissions);
    QCOMPARE(b.specialPermissions, a.specialPermissions);

    // Only the members present change; text that is no object changes nothing.
    accountInfoSpecialValueFromString(b, "{\"faceData\": []}");
    // A member that is present but empty clears the field, while the absent alias keeps its value.
    QVERIFY(b.faceData.isEmpty());
    QCOMPARE(b.alias, a.alias);
    accountInfoSpecialValueFromString(b, "[1, 2]");
    accountInfoSpecialValueFromString(b, "not json");
    QCOMPARE(b.alias, a.alias);
    QCOMPARE(b.permissions, a.permissions);
}

void TestRights::plainAccountNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain") << "operator2" << true;
    QTest::newRow("chinese") << "张三" << true;
    QTest::newRow("inner dot") << "a.b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "../etc/x" << false;
    QTest::newRow("inner slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("leading dot") << ".hidden" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("newline") << "a\nb" << false;
    // The length is passed explicitly because fromUtf16 would otherwise stop at the zero character
    // and deliver just "a", a name that is accepted.
    QTest::newRow("nul") << QString::fromUtf16(u"a\u0000b", 3) << false;
}

void TestRights::plainAccountNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(isPlainAccountName(name), plain);
    // The path function is called for refused names too, as it must apply the rule itself:
    // "operator2" gives ./account/operator2.bmp, "a/b" gives an empty string.
    const QString path = accountFacePicturePath(name);
    if (plain)
        QCOMPARE(path, QStringLiteral("./account/%1.bmp").arg(name));
    else
        QVERIFY(path.isEmpty());
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
