// Style presets, the check-box group and the plain address editor.
#include <QBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/publictools_spare.h"
#include "widgets/publictools_widget.h"

namespace {

// Checks the style sheet presets, a check-box group built from JSON and an editor that takes an
// IPv4 address as text. The group tests feed a generated spec to CheckBoxGroup, which makes a
// master box and its children, then follow state changes in both directions between them. State
// leaves the group through save() and comes back through init(), which finds boxes by object name.
// The tests build their own widgets, so none depends on an earlier one.
QJsonObject groupSpec(int children, int checkedMask = 0)
{
    QJsonArray childs;
    // Bit i of the mask checks child i: 0b100001 gives checked boxes c0 and c5.
    for (int i = 0; i < children; ++i)
        childs.append(QJsonObject{{"textName", QStringLiteral("child %1").arg(i)},
                                  {"objectName", QStringLiteral("c%1").arg(i)},
                                  {"value", bool(checkedMask & (1 << i))}});
    // The group itself gets no "value" here, so a checked master has to come from its children.
    return QJsonObject{{"textName", "Records"}, {"objectName", "records"}, {"childs", childs}};
}

} // namespace

class TestPublicTools : public QObject
{
    Q_OBJECT
private slots:
    void lineEditPresets();
    void buttonPresets();
    void groupRowsOfFour();
    void masterFollowsChildren();
    void emptyGroup();
    void saveAndInit();
    // Qt Test calls the slot with the _data suffix first, then runs the test of the same name once
    // per row.
    void plainAddressEditor_data();
    void plainAddressEditor();
};

void TestPublicTools::lineEditPresets()
{
    Edit e(0, nullptr, 1); // style 1 takes the blue preset
    QCOMPARE(e.styleSheet(), QStringLiteral("QLineEdit{border-style:none;padding:1px;border-radius:5px;border:2px "
                                            "solid #DCE4EC;}QLineEdit:focus{border:2px solid #3498DB;}"));
    Edit plain(0, nullptr, 0);
    QCOMPARE(plain.styleSheet(), QString());
    QLineEdit red;
    C_Type_COM().setTxtQss(&red, C_Red);
    QVERIFY(red.styleSheet().endsWith(QStringLiteral("QLineEdit:focus{border:2px solid #E74C3C;}")));
}

void TestPublicTools::buttonPresets()
{
    QPushButton b;
    // The marker sheet tells "left alone" from "cleared", which would look the same on a fresh
    // button.
    b.setStyleSheet(QStringLiteral("x{}"));
    C_Type_COM().setBtnQss(&b, C_Color(4));
    QCOMPARE(b.styleSheet(), QStringLiteral("x{}"));
    C_Type_COM().setBtnQss(&b, C_Green);
    QCOMPARE(b.styleSheet(),
             QStringLiteral("QPushButton{border-style:none;padding:3px;border-radius:5px;color:#E6F8F5;background:#"
                            "1ABC9C;}QPushButton:hover{color:#FFFFFF;background:#2EE1C1;}QPushButton:pressed{color:#"
                            "A7EEE6;background:#16A086;}"));
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
}

void TestPublicTools::groupRowsOfFour()
{
    // Six children fill one row of four and leave two for the next.
    CheckBoxGroup group(groupSpec(6, 0b100001));
    auto* outer = qobject_cast<QHBoxLayout*>(group.layout());
    QVERIFY(outer);
    QVBoxLayout* rows = nullptr;
    // itemAt(i)->layout() is null for widgets and spacers, so the search does not depend on where
    // the rows stand in the outer layout.
    for (int i = 0; i < outer->count(); ++i)
        if (auto* l = qobject_cast<QVBoxLayout*>(outer->itemAt(i)->layout()))
            rows = l;
    QVERIFY(rows);
    auto* row0 = qobject_cast<QHBoxLayout*>(rows->itemAt(0)->layout());
    auto* row1 = qobject_cast<QHBoxLayout*>(rows->itemAt(1)->layout());
    QVERIFY(row0 && row1);
    QCOMPARE(row0->count(), 4);
    QCOMPARE(row1->count(), 3); // two boxes and the closing stretch
    QVERIFY(row1->itemAt(2)->spacerItem());
    QCOMPARE(group.children().at(5)->objectName(), QStringLiteral("c5"));
    QVERIFY(group.children().at(5)->isChecked());
    // Boxes 1 to 4 are clear, so the master does not need every child checked.
    QVERIFY(group.master()->isChecked());
}

void TestPublicTools::masterFollowsChildren()
{
    CheckBoxGroup group(groupSpec(3, 0b010));
    // The spy has to stay empty: the master is cleared without emitting stateChanged, since that
    // signal could carry the change back to the children.
    QSignalSpy masterChanged(group.master(), &QCheckBox::stateChanged);
    group.children().at(1)->setChecked(false);
    QVERIFY(!group.master()->isChecked());
    QCOMPARE(masterChanged.count(), 0);

    group.master()->setChecked(true);
    for (CheckBox* c : group.children())
        QVERIFY(c->isChecked());
    group.master()->setChecked(false);
    for (CheckBox* c : group.children())
        QVERIFY(!c->isChecked());
}

void TestPublicTools::emptyGroup()
{
    CheckBoxGroup group(QJsonObject{{"textName", "Empty"}, {"objectName", "e"}});
    QVERIFY(!group.master()->isChecked());
    group.master()->setChecked(true);
    QVERIFY(group.children().isEmpty());
}

void TestPublicTools::saveAndInit()
{
    CheckBoxGroup group(groupSpec(2));
    // The unrelated key shows that save() adds to the object instead of replacing it.
    QJsonObject out{{"keep", 1}};
    group.save(out);
    QCOMPARE(out.value("keep").toInt(), 1);
    // The default of true makes a missing "value" fail the comparison.
    QCOMPARE(out.value("value").toBool(true), false);
    QCOMPARE(out.value("objectName").toString(), QStringLiteral("records"));
    QCOMPARE(out.value("childs").toArray().size(), 2);
    QCOMPARE(out.value("childs").toArray().at(1).toObject().value("objectName").toString(), QStringLiteral("c1"));

    // "nope" matches no child and is passed over, and c0 is not named and stays clear. Checking c1
    // also checks the master, which the second save() shows by replacing the old false.
    group.init(QJsonObject{{"records", QJsonObject{{"c1", true}, {"nope", true}}}});
    QVERIFY(!group.children().at(0)->isChecked());
    QVERIFY(group.children().at(1)->isChecked());
    group.save(out);
    QCOMPARE(out.value("value").toBool(), true);
}

void TestPublicTools::plainAddressEditor_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("result");
    QTest::newRow("three parts") << "10.0.0"
                                 << "0.0.0.0";
    // Splitting at the dots gives 1, an empty part, 2, 3 and 4; without the empty part four
    // numbers remain.
    QTest::newRow("empty part dropped") << "1..2.3.4"
                                        << "1.2.3.4";
    QTest::newRow("plain") << "192.168.0.9"
                           << "192.168.0.9";
}

void TestPublicTools::plainAddressEditor()
{
    QFETCH(QString, address);
    QFETCH(QString, result);
    IPAddressEdite ip;
    QCOMPARE(ip.getAddress(), QStringLiteral("0.0.0.0"));
    ip.setAddress(address);
    QCOMPARE(ip.getAddress(), result);
}

QTEST_MAIN(TestPublicTools)
#include "tst_publictools.moc"
