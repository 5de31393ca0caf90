#include "widgets/AppFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

class AppFontsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void bundledFamiliesAreLoaded();
    void designNamesResolveToBundledFamilies();
    void persianLineIsShapedRightToLeft();
};

void AppFontsTest::bundledFamiliesAreLoaded() {
    const QStringList families = AppFonts::load();
    for (const QString& family :
         {AppFonts::persian(), AppFonts::persianFaNum(), AppFonts::latin(), AppFonts::mono(), AppFonts::icons()})
        QVERIFY2(families.contains(family), qPrintable(family + " missing from " + families.join(", ")));
}

void AppFontsTest::designNamesResolveToBundledFamilies() {
    QCOMPARE(QFontInfo(AppFonts::fontFor("IRANSansXLightFaNum")).family(), AppFonts::persianFaNum());
    QCOMPARE(QFontInfo(AppFonts::fontFor("IRANSansX")).family(), AppFonts::persian());
    QCOMPARE(QFontInfo(AppFonts::fontFor("JetBrainsMono")).family(), AppFonts::mono());
    QCOMPARE(QFontInfo(QFont("IRANSansXLightFaNum")).family(), AppFonts::persianFaNum());
    QCOMPARE(AppFonts::fontFor("IRANSansXLightFaNum").weight(), QFont::Light);
}

void AppFontsTest::persianLineIsShapedRightToLeft() {
    const QFont font(AppFonts::persianFaNum(), 14);
    const QString text = QString::fromUtf8("ببب سلام");
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QVERIFY(line.isValid());

    // Logical start at the right, logical end at the left.
    QVERIFY(line.cursorToX(0) > line.cursorToX(text.size()));

    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    const QRawFont raw = QRawFont::fromFont(font);
    const quint32 isolatedBeh = raw.glyphIndexesForString(QString::fromUtf8("ب")).value(0);
    bool joinedFormSeen = false;
    for (const QGlyphRun& run : runs) {
        QVERIFY(run.isRightToLeft());
        QCOMPARE(run.rawFont().familyName(), AppFonts::persianFaNum());
        for (quint32 glyph : run.glyphIndexes())
            if (glyph != isolatedBeh && glyph != 0) joinedFormSeen = true;
        QVERIFY(!run.glyphIndexes().contains(0)); // no missing-glyph boxes
    }
    // "ببب" joins: its medial and initial forms are other glyphs than the isolated one.
    QVERIFY(joinedFormSeen);
    QList<quint32> behGlyphs;
    for (const QGlyphRun& run : layout.glyphRuns(0, 3)) behGlyphs += run.glyphIndexes();
    QCOMPARE(behGlyphs.size(), 3);
    QVERIFY(behGlyphs[0] != isolatedBeh || behGlyphs[1] != isolatedBeh || behGlyphs[2] != isolatedBeh);
    QVERIFY(behGlyphs[0] != behGlyphs[1] || behGlyphs[1] != behGlyphs[2]);
}

QTEST_MAIN(AppFontsTest)
#include "AppFontsTest.moc"
