#include "widgets/AppFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainterPath>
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
    void everyDrawnIconIsInTheEmbeddedIconFont();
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

// The embedded icon font is cut down to the code points the build found in the
// sources; each of them must still have an outline there, and the family name
// must survive the cut so that QFont finds it.
void AppFontsTest::everyDrawnIconIsInTheEmbeddedIconFont() {
    if (QStringLiteral(TOVINEL_ICON_CODE_POINTS).isEmpty()) QSKIP("the build embeds the whole icon font");
    QFile list(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(TOVINEL_ICON_CODE_POINTS));
    QVERIFY2(list.open(QIODevice::ReadOnly), qPrintable(list.fileName()));
    QList<char32_t> points;
    for (const QByteArray& line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) points << char32_t(line.trimmed().toUInt(nullptr, 16));
    QVERIFY(points.contains(0xE897)); // lock, drawn by the sign-in pages

    QFile embedded(QStringLiteral(":/fonts/MaterialSymbolsRounded.ttf"));
    QVERIFY(embedded.open(QIODevice::ReadOnly));
    const QRawFont raw(embedded.readAll(), 24);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.familyName(), AppFonts::icons());
    const QRawFont resolved = QRawFont::fromFont(QFont(AppFonts::icons(), 24));
    QCOMPARE(resolved.familyName(), AppFonts::icons());
    for (char32_t point : points) {
        const QString text = QString::fromUcs4(&point, 1);
        const QString name = QStringLiteral("0x%1").arg(quint32(point), 0, 16);
        QVERIFY2(raw.supportsCharacter(point), qPrintable(name));
        const quint32 glyph = raw.glyphIndexesForString(text).value(0);
        QVERIFY2(glyph != 0, qPrintable(name));
        QVERIFY2(!raw.pathForGlyph(glyph).isEmpty(), qPrintable(name));
        QCOMPARE(resolved.glyphIndexesForString(text).value(0), glyph);
    }
}

QTEST_MAIN(AppFontsTest)
#include "AppFontsTest.moc"
