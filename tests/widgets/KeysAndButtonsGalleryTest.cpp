// Renders the shortcut chips, the form elements and the form buttons in both
// themes for a reviewer to look at (gallery/ beside the test binary); a Qt
// warning printed while building or drawing one fails its render.
#include "support/AnimationClock.h"
#include "WidgetTestTypes.h"
#include "support/Gallery.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppShortcuts.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/PhoneScrollWrap.h"
#include "widgets/PulsingDot.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/SaveActionButton.h"
#include "widgets/ShortcutHint.h"
#include "widgets/ShortcutLabel.h"
#include "widgets/ThemeRules.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QColor kTeal = QColor::fromRgba(0xFF258786);

std::unique_ptr<QWidget> panel(QBoxLayout::Direction direction = QBoxLayout::TopToBottom) {
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    auto* layout = new QBoxLayout(direction, widget.get());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // A top-level window with a minimum size makes the offscreen platform warn.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    return widget;
}

QPushButton* labelledButton(const QString& label, const QString& key, bool filled) {
    auto* button = new QPushButton;
    if (filled)
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                             " border-radius: 10px; padding: 8px 14px; }")
                                  .arg(kTeal.name(), Database::onColor(kTeal).name()));
    auto* inside = new QHBoxLayout(button);
    inside->setContentsMargins(14, 6, 14, 6);
    inside->addWidget(new ShortcutLabel(label, key, {}, filled));
    // A button sizes itself by its own text: its layout gives it the
    // label's size, with or without the chip.
    inside->setSizeConstraint(QLayout::SetFixedSize);
    return button;
}

QLabel* pill(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid %1; border-radius: 12px; padding: 3px 12px; }")
            .arg(kTeal.name()));
    return label;
}

QList<QWidget*> pills() {
    QList<QWidget*> items;
    for (const char* text : {"همه", "بدهکاران", "بستانکاران", "تسویه‌شده", "مشتریان ۱۴۰۳",
                             "تأمین‌کنندگان"})
        items << pill(QString::fromUtf8(text));
    return items;
}
} // namespace

class KeysAndButtonsGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersWithoutWarnings_data();
    void rendersWithoutWarnings();
};

using Builder = std::function<std::unique_ptr<QWidget>()>;

void KeysAndButtonsGalleryTest::rendersWithoutWarnings_data() {
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QSize>("size");

    QTest::newRow("shortcut-labels") << Builder([] {
        auto widget = panel();
        auto* row = new QHBoxLayout;
        row->addWidget(labelledButton(QStringLiteral("سند جدید"), QStringLiteral("N"), true));
        row->addWidget(labelledButton(QStringLiteral("ذخیره"), QStringLiteral("S"), false));
        auto* print = labelledButton(QStringLiteral("چاپ / PDF"), QStringLiteral("P"), false);
        print->setToolTip(AppShortcuts::shortcutTooltip(QStringLiteral("چاپ / PDF")));
        row->addWidget(print);
        row->addStretch();
        auto* chips = new QHBoxLayout;
        chips->addWidget(new ShortcutHint(QStringLiteral("N")));
        chips->addWidget(new ShortcutHint(QStringLiteral("S"), false, QColor::fromRgba(0xFFB33C00), 10.5));
        chips->addStretch();
        auto* column = static_cast<QBoxLayout*>(widget->layout());
        column->addLayout(row);
        column->addLayout(chips);
        // Wide from the start, so the chips are laid out before the first paint.
        widget->resize(920, 130);
        return widget;
    }) << QSize(920, 130);

    QTest::newRow("shortcut-labels-narrow") << Builder([] {
        auto widget = panel();
        widget->layout()->addWidget(labelledButton(QStringLiteral("سند جدید"), QStringLiteral("N"), true));
        return widget;
    }) << QSize(400, 80);

    QTest::newRow("empty-state-card") << Builder([] {
        auto* extra = new QLabel(QStringLiteral(
            "شماره‌ها چپ‌به‌راست می‌مانند: \u202A0912 123 4567\u202C"));
        extra->setAlignment(Qt::AlignCenter);
        auto card = std::make_unique<EmptyStateCard>(
            0xE7EF, QStringLiteral("هنوز شخصی ثبت نشده است"),
            QStringLiteral("برای شروع، اولین طرف حساب را اضافه کنید تا فاکتورها و دریافت‌ها به نام او "
                           "ثبت "
                           "شوند."),
            QStringLiteral("افزودن شخص"), 0xE7FE, [] {}, kTeal, extra);
        card->setAutoFillBackground(true);
        return std::unique_ptr<QWidget>(std::move(card));
    }) << QSize(520, 440);

    QTest::newRow("rounded-dropdown") << Builder([] {
        auto widget = panel();
        const QList<RoundedDropdownField::Choice> units{
            {QStringLiteral("تومان"), QStringLiteral("IRT")},
            {QStringLiteral("ریال"), QStringLiteral("IRR")},
            {QStringLiteral("دلار آمریکا (USD)"), QStringLiteral("USD")}};
        widget->layout()->addWidget(new RoundedDropdownField(
            {.choices = units,
             .onChanged = [](const QVariant&) {},
             .label = QStringLiteral("واحد پول"),
             .icon = 0xE227,
             .helperText = QStringLiteral("مبلغ‌ها با این واحد نمایش داده می‌شوند؛ گام پول برای تومان "
                                          "و "
                                          "ریال 1 و برای "
                                          "ارزهای دیگر 0.01 است و این توضیح در دو خط بریده "
                                          "می‌شود."),
             .hint = QStringLiteral("انتخاب کنید"),
             .colour = kTeal}));
        widget->layout()->addWidget(new RoundedDropdownField({.value = QStringLiteral("USD"),
                                                              .choices = units,
                                                              .onChanged = [](const QVariant&) {},
                                                              .label = QStringLiteral("واحد پول"),
                                                              .icon = 0xE227,
                                                              .colour = QColor::fromRgba(0xFF6A1B9A)}));
        widget->layout()->addWidget(new RoundedDropdownField({.value = QStringLiteral("IRT"),
                                                              .choices = units,
                                                              .label = QStringLiteral("غیرفعال"),
                                                              .icon = 0xE227}));
        return widget;
    }) << QSize(380, 290);

    QTest::newRow("back-button") << Builder([] {
        auto widget = panel(QBoxLayout::LeftToRight);
        widget->layout()->addWidget(new AppBackButton);
        auto* title = new QLabel(QStringLiteral("فهرست اشخاص"));
        widget->layout()->addWidget(title);
        widget->layout()->addWidget(new AppBackButton(kTeal));
        static_cast<QBoxLayout*>(widget->layout())->addStretch();
        return widget;
    }) << QSize(320, 72);

    QTest::newRow("accent-form") << Builder([] {
        auto* content = new QWidget;
        auto* form = new QFormLayout(content);
        form->addRow(QStringLiteral("نام"), new QLineEdit(QStringLiteral("کالای نمونه")));
        form->addRow(QStringLiteral("کد"), new QLineEdit(QStringLiteral("A-1024")));
        form->addRow(new QPushButton(QStringLiteral("افزودن ویژگی")));
        auto* tinted = new AccentFormTheme(QColor::fromRgba(0xFF6A1B9A), content);
        auto widget = panel();
        widget->layout()->addWidget(tinted);
        return widget;
    }) << QSize(360, 120);

    QTest::newRow("phone-scroll-wrap-wide") << Builder([] {
        auto widget = panel();
        widget->layout()->addWidget(new PhoneScrollWrap(8, 6, pills()));
        return widget;
    }) << QSize(640, 110);

    QTest::newRow("phone-scroll-wrap-phone") << Builder([] {
        auto widget = panel();
        widget->layout()->addWidget(new PhoneScrollWrap(8, 6, pills()));
        static_cast<QBoxLayout*>(widget->layout())->addStretch();
        return widget;
    }) << QSize(360, 90);

    QTest::newRow("hold-to-cancel") << Builder([] {
        auto widget = panel(QBoxLayout::LeftToRight);
        const QString tip = QStringLiteral("برای انصراف، دکمه را نگه دارید — با ماوس یا کلید Enter");
        const QColor red = QColor::fromRgba(0xFFC62828);
        widget->layout()->addWidget(new HoldToCancelButton(QStringLiteral("person-cancel"), red,
                                                           QStringLiteral("انصراف (نگه دارید)"), tip, {}));
        auto* held =
            new HoldToCancelButton(QStringLiteral("product-cancel"), red, QStringLiteral("انصراف"), tip, {});
        widget->layout()->addWidget(held);
        // Half way through a hold.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(held, &press);
        return widget;
    }) << QSize();

    QTest::newRow("save-action-button") << Builder([] {
        auto widget = panel(QBoxLayout::LeftToRight);
        widget->layout()->addWidget(new SaveActionButton(true, [] {}));
        widget->layout()->addWidget(new SaveActionButton(false, [] {}));
        widget->layout()->addWidget(new PulsingDot(QColor::fromRgba(SaveActionButton::dotColour), 16));
        return widget;
    }) << QSize();
}

void KeysAndButtonsGalleryTest::rendersWithoutWarnings() {
    QFETCH(Builder, build);
    QFETCH(QSize, size);
    // Animations stand still unless moved, so each picture is the same.
    AnimationClock clock;
    const QStringList warnings = Gallery::render(
        QString::fromLatin1(QTest::currentDataTag()),
        [&] {
            auto widget = build();
            clock.advance(350);
            return widget;
        },
        size);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(KeysAndButtonsGalleryTest)
#include "KeysAndButtonsGalleryTest.moc"
