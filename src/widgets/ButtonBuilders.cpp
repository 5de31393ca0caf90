#include "widgets/ButtonBuilders.h"

#include "widgets/AppDialogShell.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/ShortcutLabel.h"
#include "widgets/ThemeRules.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace ButtonBuilders {

namespace {

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

// Disabled buttons keep their shape and fade.
constexpr int kDisabledAlpha = 97;

QPushButton* button(const QString& label, const QString& style) {
    auto* button = new QPushButton(label);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ElementStyle::font(14, QFont::Medium));
    button->setStyleSheet(style);
    button->ensurePolished();
    return button;
}

} // namespace

QPushButton* filledButton(const QString& label, const QColor& colour) {
    QPushButton* filled = AppDialogShell::filledButton(label, colour);
    // The shared filled button has no disabled look of its own.
    filled->setStyleSheet(filled->styleSheet() +
                          QStringLiteral("QPushButton:disabled { background: %1; color: %2; }")
                              .arg(css(ElementStyle::withAlpha(colour, kDisabledAlpha)),
                                   css(ElementStyle::withAlpha(Database::onColor(colour), 160))));
    return filled;
}

QPushButton* tonalButton(const QString& label, const QColor& colour) {
    return button(label,
                  QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                 " border-radius: 20px; padding: 0 18px; min-height: 40px; }"
                                 "QPushButton:hover, QPushButton:focus { background: %3; }"
                                 "QPushButton { outline: none; }"
                                 "QPushButton:pressed { background: %4; }"
                                 "QPushButton:disabled { color: %5; background: %2; }")
                      .arg(css(colour), css(ElementStyle::withAlpha(colour, 40)),
                           css(ElementStyle::withAlpha(colour, 64)), css(ElementStyle::withAlpha(colour, 90)),
                           css(ElementStyle::withAlpha(colour, kDisabledAlpha))));
}

QString outlinedStyle(const QColor& colour) {
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                          " border-radius: 20px; padding: 0 18px; min-height: 38px; }"
                          "QPushButton:hover, QPushButton:focus { background: %3; }"
                          "QPushButton { outline: none; }"
                          "QPushButton:pressed { background: %4; }"
                          "QPushButton:disabled { color: %5; border-color: %5; }")
        .arg(css(colour), css(ElementStyle::withAlpha(colour, 150)), css(ElementStyle::withAlpha(colour, 22)),
             css(ElementStyle::withAlpha(colour, 40)), css(ElementStyle::withAlpha(colour, kDisabledAlpha)));
}

QPushButton* outlinedButton(const QString& label, const QColor& colour) {
    return button(label, outlinedStyle(colour));
}

QPushButton* textButton(const QString& label, const QColor& colour) {
    QPushButton* bare = AppDialogShell::textButton(label, colour);
    bare->setStyleSheet(bare->styleSheet() + QStringLiteral("QPushButton:disabled { color: %1; }")
                                                 .arg(css(ElementStyle::withAlpha(colour, kDisabledAlpha))));
    return bare;
}

QPushButton* filledShortcutButton(const QString& label, const QString& key, const QColor& designColour) {
    // Its label and the chip's tint over the fill both read.
    const QColor colour = Database::fillUnder(designColour, Database::onColor(designColour), 5.5);
    const QColor ink = Database::onColor(colour);
    // Hover and focus move the fill away from its ink, so the label never fades.
    const QColor lit = Database::relativeLuminance(ink) > 0.5 ? colour.darker(112) : colour.lighter(112);
    auto* button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                         " border-radius: 12px; padding: 6px 14px; }"
                                         "QPushButton:hover, QPushButton:focus { background: %3; }"
                                         "QPushButton { outline: none; }"
                                         "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(css(colour), css(ink), css(lit),
                                   css(ElementStyle::withAlpha(colour, kDisabledAlpha)),
                                   css(ElementStyle::withAlpha(Database::onColor(colour), 160))));
    auto* inside = new QHBoxLayout(button);
    inside->setContentsMargins(18, 8, 18, 8);
    inside->addWidget(new ShortcutLabel(label, key, {}, true));
    // The button takes the label's size, with or without the chip.
    inside->setSizeConstraint(QLayout::SetFixedSize);
    return button;
}

QAbstractButton* iconButton(char32_t glyph, const QString& tooltip, std::function<QColor()> colour) {
    auto* button = new GlyphButton(glyph, 20, std::move(colour));
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(button->sizeHint());
    return button;
}

} // namespace ButtonBuilders
