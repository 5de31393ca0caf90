#include "widgets/AppTheme.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using Accessor = QColor (AppTheme::*)() const;
const QHash<QString, Accessor> accessors = {
    {"primary", &AppTheme::primary},
    {"secondary", &AppTheme::secondary},
    {"pageBackground", &AppTheme::pageBackground},
    {"text", &AppTheme::text},
    {"inputBorder", &AppTheme::inputBorder},
    {"inputFocusBorder", &AppTheme::inputFocusBorder},
    {"highlight", &AppTheme::highlight},
};
} // namespace

class AppThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { delete window_; }
    void switchingChangesThePaletteOfShownWidgets_data();
    void switchingChangesThePaletteOfShownWidgets();
    void currentThemeCarriesTheDesignColours_data();
    void currentThemeCarriesTheDesignColours();
    void eachSwitchIsToldOnce();
    void inputFieldsAreOutlined_data();
    void inputFieldsAreOutlined();
    void textFontIsTheDesignFamilyWithFallbacks_data();
    void textFontIsTheDesignFamilyWithFallbacks();
    void buttonCaptionsRunInTheirWidgetsDirection_data();
    void buttonCaptionsRunInTheirWidgetsDirection();

private:
    QWidget* window_ = nullptr;
    QLineEdit* field_ = nullptr;
};

void AppThemeTest::initTestCase() {
    AppFonts::load();
    AppTheme::setDarkMode(false);
    window_ = new QWidget;
    field_ = new QLineEdit(window_);
    auto* other = new QLineEdit(window_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(field_);
    layout->addWidget(other);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void AppThemeTest::switchingChangesThePaletteOfShownWidgets_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("role");
    QTest::addColumn<uint>("colour");
    QTest::newRow("light text") << false << int(QPalette::WindowText) << 0xFF000000u;
    QTest::newRow("light field text") << false << int(QPalette::Text) << 0xFF000000u;
    QTest::newRow("light highlight") << false << int(QPalette::Highlight) << 0xFFFF9800u;
    QTest::newRow("light buttons in primary") << false << int(QPalette::ButtonText) << 0xFF258786u;
    QTest::newRow("dark page background") << true << int(QPalette::Window) << 0xFF101010u;
    QTest::newRow("dark text") << true << int(QPalette::WindowText) << 0xFFFFFFFFu;
    QTest::newRow("dark field text") << true << int(QPalette::Text) << 0xFFFFFFFFu;
    QTest::newRow("dark highlight") << true << int(QPalette::Highlight) << 0xFFFF9800u;
    QTest::newRow("dark buttons in primary") << true << int(QPalette::ButtonText) << 0xFF9EC2B6u;
}

void AppThemeTest::switchingChangesThePaletteOfShownWidgets() {
    QFETCH(bool, dark);
    QFETCH(int, role);
    QFETCH(uint, colour);
    AppTheme::setDarkMode(!dark);
    AppTheme::setDarkMode(dark);
    QCOMPARE(AppTheme::current().isDark(), dark);
    QCOMPARE(QApplication::palette().color(QPalette::ColorRole(role)).rgba(), colour);
    QCOMPARE(field_->palette().color(QPalette::ColorRole(role)).rgba(), colour);
}

void AppThemeTest::currentThemeCarriesTheDesignColours_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("colour");
    QTest::newRow("light primary") << false << "primary" << 0xFF258786u;
    QTest::newRow("light secondary") << false << "secondary" << 0xFF258786u;
    QTest::newRow("light text") << false << "text" << 0xFF000000u;
    QTest::newRow("light outline") << false << "inputBorder" << 0xFF000000u;
    QTest::newRow("light focused outline") << false << "inputFocusBorder" << 0xFF258786u;
    QTest::newRow("light highlight") << false << "highlight" << 0xFFFF9800u;
    QTest::newRow("dark primary") << true << "primary" << 0xFF9EC2B6u;
    QTest::newRow("dark secondary") << true << "secondary" << 0xFF9EC2B6u;
    QTest::newRow("dark page background") << true << "pageBackground" << 0xFF101010u;
    QTest::newRow("dark text") << true << "text" << 0xFFFFFFFFu;
    QTest::newRow("dark outline") << true << "inputBorder" << 0xFF000000u;
    QTest::newRow("dark focused outline") << true << "inputFocusBorder" << 0xFF9EC2B6u;
    QTest::newRow("dark highlight") << true << "highlight" << 0xFFFF9800u;
}

void AppThemeTest::currentThemeCarriesTheDesignColours() {
    QFETCH(bool, dark);
    QFETCH(QString, name);
    QFETCH(uint, colour);
    AppTheme::setDarkMode(dark);
    QCOMPARE((AppTheme::current().*accessors.value(name))().rgba(), colour);
    QCOMPARE((&AppTheme::current()), dark ? &AppTheme::dark() : &AppTheme::light());
}

void AppThemeTest::eachSwitchIsToldOnce() {
    AppTheme::setDarkMode(false);
    QSignalSpy changed(AppTheme::notifier(), &AppThemeNotifier::changed);
    AppTheme::setDarkMode(true);
    AppTheme::setDarkMode(true);
    AppTheme::setDarkMode(false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

void AppThemeTest::inputFieldsAreOutlined_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void AppThemeTest::inputFieldsAreOutlined() {
    QFETCH(bool, dark);
    AppTheme::setDarkMode(dark);
    const AppTheme& theme = AppTheme::current();
    const auto topEdge = [this] {
        const QImage image = field_->grab().toImage();
        return image.pixelColor(image.width() / 2, 0).rgba();
    };
    window_->setFocus();
    QVERIFY(!field_->hasFocus());
    QCOMPARE(topEdge(), theme.inputBorder().rgba());
    field_->setFocus();
    QVERIFY(field_->hasFocus());
    QCOMPARE(topEdge(), theme.inputFocusBorder().rgba());
}

void AppThemeTest::textFontIsTheDesignFamilyWithFallbacks_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<int>("weight");
    QTest::newRow("default") << AppTheme::defaultTextFamily()
                             << QStringList{AppFonts::persianFaNum(), AppFonts::persian(), AppFonts::latin()}
                             << int(QFont::Light);
    QTest::newRow("a fallback itself")
        << "IRANSansXLight" << QStringList{AppFonts::persian(), AppFonts::latin()} << int(QFont::Light);
    QTest::newRow("bold") << "IRANSansXBoldFaNum"
                          << QStringList{AppFonts::persianFaNum(), AppFonts::persian(), AppFonts::latin()}
                          << int(QFont::Bold);
}

void AppThemeTest::textFontIsTheDesignFamilyWithFallbacks() {
    QFETCH(QString, family);
    QFETCH(QStringList, families);
    QFETCH(int, weight);
    AppTheme::setTextFamily(family);
    QCOMPARE(AppTheme::textFamily(), family);
    const QFont font = QApplication::font();
    QCOMPARE(font.families(), families);
    QCOMPARE(int(font.weight()), weight);
    QCOMPARE(QFontInfo(field_->font()).family(), families.first());
}

QTEST_MAIN(AppThemeTest)
void AppThemeTest::buttonCaptionsRunInTheirWidgetsDirection_data() {
    QTest::addColumn<bool>("styled"); // under a style sheet of its own, as most buttons are
    QTest::addColumn<int>("direction");
    QTest::newRow("plain, right to left") << false << int(Qt::RightToLeft);
    QTest::newRow("styled, right to left") << true << int(Qt::RightToLeft);
    QTest::newRow("styled, left to right") << true << int(Qt::LeftToRight);
}

void AppThemeTest::buttonCaptionsRunInTheirWidgetsDirection() {
    QFETCH(bool, styled);
    QFETCH(int, direction);
    // A Persian word and a long Latin run: right to left, the run stands at
    // the left, so the ink leans left of the centred caption.
    QPushButton button(QStringLiteral("ب WWWWWWWWWWWW"));
    button.setLayoutDirection(Qt::LayoutDirection(direction));
    if (styled) button.setStyleSheet(QStringLiteral("QPushButton{border:1px solid #258786;padding:2px;}"));
    button.resize(400, 40);
    const QImage image = button.grab().toImage();
    const QColor background = image.pixelColor(image.width() / 2, 4);
    double sum = 0, count = 0;
    for (int y = 6; y < image.height() - 6; ++y)
        for (int x = 6; x < image.width() - 6; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.lightness() - background.lightness()) > 80) {
                sum += x;
                ++count;
            }
        }
    QVERIFY(count > 0);
    const double centre = sum / count;
    if (direction == Qt::RightToLeft)
        QVERIFY2(centre < image.width() / 2.0, qPrintable(QString::number(centre)));
    else
        QVERIFY2(centre > image.width() / 2.0, qPrintable(QString::number(centre)));
}

#include "AppThemeTest.moc"
