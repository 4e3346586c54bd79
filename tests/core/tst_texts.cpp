// The UI text table (core/texts.json compiled in and copied by main_init),
// the screen pictures and the English translator.
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "core/main.h"
#include "core/maininit.h"
#include "core/uifont.h"
#include "testinstall.h"

namespace {

// The position in this array is the language column of gaLanStr and the value that gLan takes: 0
// zh, 1 en, 2 tw, 3 ja. Column 1 is the reference that the other three are compared with, so a new
// order here would also need new literal indexes in the checks below.
const char* const kLangKeys[4] = {"zh", "en", "tw", "ja"};

// Ids between 0 and 678 that have no text in any language.
const QSet<int> kGapIds{153, 321, 322, 530, 531, 532, 533, 534, 535, 536, 537, 538,
                        539, 540, 578, 632, 633, 634, 635, 636, 637, 638, 639, 648};

// Ids whose Chinese wording is fixed by the screens that show it and breaks
// its lines differently from the English; the Traditional Chinese follows
// the Simplified Chinese there.
const QSet<int> kChineseOwnBreaks{35,  36,  39,  68,  102, 105, 107, 108, 113, 115,
                                  116, 119, 134, 258, 320, 360, 544, 656, 657};
// Japanese with its own breaks (text 357 as the login dialogs show it, the
// lost-camera warning 657).
const QSet<int> kJapaneseOwnBreaks{357, 657};

// The messages of a translation source: (context, source) -> translation
// (an unfinished translation counts as none).
QHash<QPair<QString, QString>, QString> readTs(const QString& path, QString* error)
{
    // A pair that occurs twice keeps its last translation, because insert replaces the value
    // already stored under the key.
    QHash<QPair<QString, QString>, QString> messages;
    QFile file(path);
    // The error string is written only on failure and never cleared, so a caller has to pass in an
    // empty one and test it afterwards.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        // Only opening tags matter. Each readElementText below also consumes the closing tag, and
        // the context and source stay set until the next ones, so a translation is filed under the
        // latest pair read before it.
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read before the text: readElementText moves the reader on to
            // the closing tag, which carries no attributes.
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            const QString text = xml.readElementText();
            // An unfinished message keeps its key and gets a null string. A scan of the sources
            // can therefore still be walked by its keys, while a lookup by value finds nothing.
            messages.insert(qMakePair(context, source), unfinished ? QString() : text);
        }
    }
    // Malformed XML also ends the loop above. The messages read up to that point are still
    // returned, so the result is complete only if the error string stayed empty.
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// Both failures, an unreadable file and a document that is not an array, return an empty array,
// which is what the callers test for.
QJsonArray loadRows(QString* error)
{
    QFile f(TestInstall::sourceDir() + QStringLiteral("/src/core/texts.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (!doc.isArray()) {
        *error = pe.errorString();
        return {};
    }
    return doc.array();
}

// The list is sorted so that a translation may use its placeholders in another order: "%2 of %1"
// and "%1 / %2" both give %1, %2. Repeats are kept, so a text that uses %1 twice differs from one
// that uses it once.
QStringList placeholders(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("%[1-9]"));
    QStringList out;
    for (auto it = re.globalMatch(s); it.hasNext();)
        out << it.next().captured();
    out.sort();
    return out;
}

} // namespace

// Qt Test runs the slots in the order declared here, and the order matters: mainInitFillsTheTable
// needs a text table that nothing in the process has filled yet, and missingPicturesStayNull
// leaves null pictures behind.
class TestTexts : public QObject
{
    Q_OBJECT
private slots:
    void dataFileInvariants();
    void mainInitFillsTheTable();
    void knownRows_data();
    void knownRows();
    void missingPicturesStayNull();
    void englishTranslatorCoversItsSource();
    void everyTranslatedLiteralHasEnglish();
    void uiFontNameFindsTheInstalledFont();
    void sizeOnlyStyleSheetTakesTheUiFont();
};

// Faults are collected in a list and not asserted one by one, so that a single run names every bad
// row of the data file.
void TestTexts::dataFileInvariants()
{
    QString error;
    const QJsonArray rows = loadRows(&error);
    QVERIFY2(!rows.isEmpty(), qPrintable(error));

    QStringList faults;
    QSet<int> ids;
    // Starting at -1 lets id 0 pass as the first row. A row without a numeric id also reads as -1,
    // which is never above the previous id and so is reported.
    int previous = -1;
    // Three letters are the least that count as a word, so a text with only a short unit or a
    // label such as "OK" may stay the same in all languages.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
    static const QRegularExpression nonAscii(QStringLiteral("[^\\x00-\\x7f]"));
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toInt(-1);
        if (id <= previous)
            faults << QStringLiteral("id %1 out of order or repeated").arg(id);
        previous = id;
        ids.insert(id);
        QString t[4];
        for (int lan = 0; lan < 4; ++lan) {
            const QJsonValue tv = o.value(QLatin1String(kLangKeys[lan]));
            t[lan] = tv.toString();
            // A missing key gives an undefined value, which is not a string, so it is reported in
            // the same way as an empty text.
            if (!tv.isString() || t[lan].isEmpty())
                faults << QStringLiteral("id %1: %2 text empty").arg(id).arg(kLangKeys[lan]);
        }
        for (int lan : {0, 2, 3}) {
            if (placeholders(t[lan]) != placeholders(t[1]))
                faults << QStringLiteral("id %1: %2 placeholders differ from English").arg(id).arg(kLangKeys[lan]);
            // An English word left untranslated shows as a text without any
            // Chinese or Japanese character.
            if (latinWord.match(t[1]).hasMatch() && !nonAscii.match(t[lan]).hasMatch())
                faults << QStringLiteral("id %1: %2 text is not translated").arg(id).arg(kLangKeys[lan]);
        }
        // Only the line feed is counted, so "\r\n" and "\n" are one break each and the two styles
        // compare as equal.
        const int enBreaks = t[1].count(QLatin1Char('\n'));
        // Text 657 shows the case: its English has no break, while both Chinese texts have two.
        // For such ids tw is measured against zh and English is left out of it.
        if (kChineseOwnBreaks.contains(id)) {
            if (t[2].count(QLatin1Char('\n')) != t[0].count(QLatin1Char('\n')))
                faults << QStringLiteral("id %1: tw breaks differ from zh").arg(id);
        } else {
            for (int lan : {0, 2})
                if (t[lan].count(QLatin1Char('\n')) != enBreaks)
                    faults << QStringLiteral("id %1: %2 line breaks differ from English").arg(id).arg(kLangKeys[lan]);
        }
        // Japanese has its own list of exceptions, so an id that is exempt for Chinese is still
        // held to the English breaks here unless it is listed there too.
        if (!kJapaneseOwnBreaks.contains(id) && t[3].count(QLatin1Char('\n')) != enBreaks)
            faults << QStringLiteral("id %1: ja line breaks differ from English").arg(id);
    }
    // The two answers must be opposite, so equality is the fault. Id 153 is a gap: if the file has
    // it, both are true and it "should be empty". If the file lacks id 5, both are false and it is
    // "missing".
    for (int id = 0; id <= 678; ++id)
        if (ids.contains(id) == kGapIds.contains(id))
            faults << QStringLiteral("id %1 %2").arg(id).arg(kGapIds.contains(id) ? "should be empty" : "missing");
    for (int id : ids)
        if (id < 0 || id > 678)
            faults << QStringLiteral("id %1 outside 0..678").arg(id);
    // Ids 0 to 678 make 679 numbers, and the 24 gaps leave 655. A text added to or taken from the
    // file changes this number as well as the gap list or the upper limit.
    QCOMPARE(ids.size(), 655);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestTexts::mainInitFillsTheTable()
{
    TestInstall inst(false, false);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    // This is the precondition that gives the later comparison its meaning: the texts found after
    // main_init were put there by that call and are not left over from an earlier one.
    for (int id = 0; id < 2048; ++id)
        for (int lan = 0; lan < 4; ++lan)
            QVERIFY(gaLanStr[id][lan].isEmpty());

    main_init();

    // Every text arrives exactly as the data file has it, the rest is empty.
    QString error;
    const QJsonArray rows = loadRows(&error);
    QVERIFY2(!rows.isEmpty(), qPrintable(error));
    // The ids seen in the file are remembered so that the remaining rows, the gaps as well as the
    // spare ones up to 2047, can be checked for being empty.
    QSet<int> filled;
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toInt();
        filled.insert(id);
        for (int lan = 0; lan < 4; ++lan)
            QCOMPARE(gaLanStr[id][lan], o.value(QLatin1String(kLangKeys[lan])).toString());
    }
    for (int id = 0; id < 2048; ++id)
        if (!filled.contains(id))
            for (int lan = 0; lan < 4; ++lan)
                QVERIFY2(gaLanStr[id][lan].isEmpty(), qPrintable(QString::number(id)));

    // The pictures drawn by the build are all there.
    QVector<QPixmap*> all{gpPixmapLogo,      gpPixmapBG,        gpPixmapTitle,   gpPixmapLine,
                          gpPixmapEdit,      gpPixmapSlideru,   gpPixmapSliderd, gpPixmapSlidert,
                          gpPixmapButton[0], gpPixmapButton[1], gpPixmapOUT[0],  gpPixmapOUT[1]};
    // The move pictures follow the twelve named ones, so an index of 12 or more in a failure
    // message means gpPixmapMove[index - 12].
    for (QPixmap* m : gpPixmapMove)
        all << m;
    for (int i = 0; i < all.size(); ++i) {
        // The pointer is tested first because the next line dereferences it. A picture that failed
        // to load is a valid object holding a null pixmap, so the two checks catch different
        // faults.
        QVERIFY(all[i]);
        QVERIFY2(!all[i]->isNull(), qPrintable(QString::number(i)));
    }
    // Lamp by signal state: the active one is not the inactive picture.
    QVERIFY(gpPixmapOUT[0]->toImage() != gpPixmapOUT[1]->toImage());
}

// The ten entries of fourLanguages become forty rows, one for each language, with names such as
// "58/zh". The rows after them pin single texts whose exact characters are easily lost.
void TestTexts::knownRows_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("lan");
    QTest::addColumn<QString>("text");
    const struct
    {
        int id;
        const char* t[4];
    } fourLanguages[] = {
        {58, {"返回", "Return", "返回", "戻る"}},
        {121, {"确定", "Confirm", "確定", "確定"}},
        {122, {"是", "YES", "是", "はい"}},
        {123, {"否", "NO", "否", "いいえ"}},
        {124, {"取消", "Cancel", "取消", "キャンセル"}},
        {125, {"请输入密码！", "Password:", "請輸入密碼！", "パスワードを入力してください！"}},
        {357,
         {"密码错误，请重新输入！", "The password is wrong", "密碼錯誤，請重新輸入！",
          "パスワードが間違っています。\n再入力してください！"}},
        {651, {"加载其他插件", "Load other plugins", "加載其他挿件", "追加プラグインのロード"}},
        {652, {"完成", "complete", "完成", "完了"}},
        {317, {"简体中文", "English", "繁體中文", "日文"}},
    };
    for (const auto& r : fourLanguages)
        for (int lan = 0; lan < 4; ++lan)
            QTest::addRow("%d/%s", r.id, kLangKeys[lan]) << r.id << lan << QString::fromUtf8(r.t[lan]);
    // Quotes, carriage returns, padding and the mended placeholder.
    QTest::addRow("quotes") << 296 << 1 << QStringLiteral("Please click on \"OK\" to exit!");
    // The space before the carriage return and the "\r\n" itself are part of the text, so a loader
    // that trims lines or normalizes their ends fails here.
    QTest::addRow("crlf") << 68 << 1
                          << QStringLiteral("If you want to delete the first \r\ntemplate, please click \"Resample\"!");
    // The three leading spaces have to survive the way from the data file into the table.
    QTest::addRow("padded") << 404 << 1 << QStringLiteral("   Open");
    QTest::addRow("mended") << 286 << 1 << QStringLiteral("Restore the parameter group to %1");
    QTest::addRow("zh-only") << 552 << 0 << QStringLiteral("统计文件不存在，需要重启来生成它");
    QTest::addRow("zh quoted") << 43 << 0 << QStringLiteral("    %1 号相机");
    // Id 578 is one of the gaps. A null QString compares equal to an empty one, so this row passes
    // for either.
    QTest::addRow("gap") << 578 << 3 << QString();
    // The lost-camera box: a short English caption, a warning in three lines
    // to power off and re-plug the camera in the other languages.
    QTest::addRow("657/en") << 657 << 1 << QStringLiteral("camera disconnect");
    QTest::addRow("657/zh") << 657 << 0 << QStringLiteral("相机已断开连接！\r\n请关机断电后\r\n重新插拔相机");
    QTest::addRow("657/tw") << 657 << 2 << QStringLiteral("相機已斷開連線！\r\n請關機斷電後\r\n重新插拔相機");
    QTest::addRow("657/ja") << 657 << 3
                            << QStringLiteral(
                                   "カメラが切断されました！\r\n電源を切ってから\r\nカメラを差し直してください");
    // 2047 is the last row that mainInitFillsTheTable looks at, far beyond the highest id in use.
    QTest::addRow("spare") << 2047 << 1 << QString();
}

void TestTexts::knownRows()
{
    QFETCH(int, id);
    QFETCH(int, lan);
    QFETCH(QString, text);
    // When this test is run by itself, no earlier one has filled the table. Id 0 is not a gap, so
    // its text is a reliable sign of whether main_init has run.
    if (gaLanStr[0][0].isEmpty())
        main_init();
    const int saved = gLan;
    gLan = lan; // every lookup reads the column of the current language
    const QString got = gaLanStr[id][gLan];
    // The language is put back before the comparison, because a failing QCOMPARE returns from the
    // function at once and would leave the changed value to later tests.
    gLan = saved;
    QCOMPARE(got, text);
}

void TestTexts::missingPicturesStayNull()
{
    TestInstall inst(false, false);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(QDir(inst.path(QStringLiteral("images"))).removeRecursively());
    // A broken file is as harmless as a missing one.
    QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("images/background.png")), "not a picture"));

    main_init();

    // Code that draws may dereference these pointers without a check, so the objects must exist
    // even when there is nothing to load. Five pictures, two of them array entries, stand for the
    // whole set.
    for (QPixmap* m : {gpPixmapLogo, gpPixmapBG, gpPixmapSlidert, gpPixmapOUT[1], gpPixmapMove[6]}) {
        QVERIFY(m);
        QVERIFY(m->isNull());
    }
    // The texts must be in place even when the picture folder holds nothing usable.
    QCOMPARE(gaLanStr[122][1], QStringLiteral("YES"));
    // Drawing a null picture draws nothing.
    QImage target(20, 20, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it needs a known colour before "nothing was drawn" can
    // be tested.
    target.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&target);
        p.drawPixmap(0, 0, *gpPixmapBG);
    }
    QCOMPARE(target.pixel(5, 5), QColor(Qt::white).rgba());
}

// The compiled translation is checked against its source file: each message of the .ts file is
// looked up in the loaded .qm file and must give the same English.
void TestTexts::englishTranslatorCoversItsSource()
{
    TestInstall inst(false, false);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QTranslator tr;
    QVERIFY(tr.load(inst.path(QStringLiteral("Translator/trans_en_US.qm"))));

    QFile ts(TestInstall::sourceDir() + QStringLiteral("/src/core/translations/trans_en_US.ts"));
    QVERIFY(ts.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ts);
    QString context, source;
    int messages = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            const QString english = xml.readElementText();
            QVERIFY2(!english.isEmpty(), qPrintable(source));
            // The translator returns an empty string for a pair it does not know. The line above
            // has ruled out an empty English text, so an unknown pair cannot pass as a match.
            QCOMPARE(tr.translate(context.toUtf8().constData(), source.toUtf8().constData()), english);
            ++messages;
        }
    }
    QVERIFY(!xml.hasError());
    // Without a lower limit, a source file in which the loop finds no messages would pass without
    // a single comparison.
    QVERIFY(messages >= 6);
    // One pair is written out here so that the lookup is also tested without relying on what was
    // read from the .ts file.
    QCOMPARE(tr.translate("QObject", "配置网卡中..."), QStringLiteral("In configuring the network card..."));
}

// Every literal that the sources pass through the translator (tr,
// QCoreApplication::translate, QT_TR_NOOP, QT_TRANSLATE_NOOP), in the
// context it is looked up in, as the translation tools extract it from
// src/, has an English entry in the translation source.
void TestTexts::everyTranslatedLiteralHasEnglish()
{
    // The scan goes into a new file in a temporary folder, so the translation source in the tree
    // is only read.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString found = tmp.filePath(QStringLiteral("found.ts"));
    QProcess lupdate;
    // With both channels merged, the messages of a failed run appear complete in the test report.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(MM_LUPDATE),
                  {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-extensions"), QStringLiteral("cpp,h"),
                   TestInstall::sourceDir() + QStringLiteral("/src"), QStringLiteral("-ts"), found});
    // False means that the tool did not start or was still running after 120 seconds. A crash or
    // an error code counts as finished and is caught by the check on the exit state below.
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    const QString output = QString::fromLocal8Bit(lupdate.readAll());
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, qPrintable(output));

    QString error;
    const auto literals = readTs(found, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const auto english =
        readTs(TestInstall::sourceDir() + QStringLiteral("/src/core/translations/trans_en_US.ts"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A scan that finds almost nothing, for example because of a wrong folder, would leave the
    // missing list empty and pass, so a minimum is required first.
    QVERIFY2(literals.size() > 100, qPrintable(output));

    QStringList missing;
    for (auto it = literals.begin(); it != literals.end(); ++it) {
        // value() gives an empty string for an unknown key, so an absent entry, an unfinished one
        // and an empty one are all reported as missing. Only the keys of the scan are used, never
        // its translations.
        if (english.value(it.key()).isEmpty())
            missing << QStringLiteral("%1: \"%2\"").arg(it.key().first, it.key().second);
    }
    // A QHash has no fixed order, so sorting keeps the report the same from run to run.
    missing.sort();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 literal(s) without English in trans_en_US.ts:\n").arg(missing.size()) +
                        missing.join(QLatin1Char('\n'))));
}

// The screens' font name reaches the installed font, not a wider stand-in.
void TestTexts::uiFontNameFindsTheInstalledFont()
{
    // Without the installed font the comparisons below would fail with a confusing family name, so
    // the cause is reported first.
    QVERIFY2(QFontDatabase().families().contains(QLatin1String(kUiFontFamily)),
             "the font package fonts-wqy-microhei is not installed");
    // The second call is deliberate: the substitute list must still have one entry afterwards,
    // which shows that repeated calls add nothing.
    mapUiFontName();
    mapUiFontName();
    // The braces are needed, since with parentheses the line would declare a function.
    QFont font{QLatin1String(kUiFontName)};
    font.setPixelSize(25);
    // QFontInfo tells which font was really matched, while QFont::family() would only repeat the
    // name asked for.
    QCOMPARE(QFontInfo(font).family(), QLatin1String(kUiFontFamily));
    QCOMPARE(QFont::substitutes(QLatin1String(kUiFontName)).size(), 1); // mapped once
    // A style sheet that names the font gets it too.
    QLabel label;
    label.setStyleSheet(QStringLiteral("font-family: %1; font-size: 25px;").arg(QLatin1String(kUiFontName)));
    // A style sheet reaches the widget's font when the widget is polished, normally just before it
    // is first shown. This label is never shown, so it is polished by hand.
    label.ensurePolished();
    QCOMPARE(QFontInfo(label.font()).family(), QLatin1String(kUiFontFamily));
}

// A button whose style sheet sets only a size shows the screens' font, not
// the system's default.
void TestTexts::sizeOnlyStyleSheetTakesTheUiFont()
{
    const QFont before = QGuiApplication::font();
    // The application font is shared by the whole process. The guard puts it back on every way
    // out, including the early return of a failing check.
    auto restore = qScopeGuard([&] { QGuiApplication::setFont(before); });
    useUiFont();
    QPushButton button(QStringLiteral("Previous template"));
    button.setStyleSheet(QStringLiteral("font-size: 20px;"));
    button.ensurePolished();
    // Family and size are checked together: the family has to come from the application font and
    // the size from the style sheet, with neither displacing the other.
    QCOMPARE(QFontInfo(button.font()).family(), QLatin1String(kUiFontFamily));
    QCOMPARE(button.font().pixelSize(), 20);
}

// The macro supplies main() with the application object that the pixmaps, fonts and widgets need.
// The moc file is included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
