#include "auth/ui/SignInStyle.h"

#include "storage/ServerBackends.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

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

QColor SignInStyle::teal() {
    return Database::themedAccent(QColor(0xFF4DB6AC), QColor(0xFF00897B));
}

QColor SignInStyle::danger() {
    return LedgerTones::of().danger();
}

QColor SignInStyle::warning() {
    return LedgerTones::of().warning();
}

QColor SignInStyle::accent() {
    return LedgerTones::of().accent();
}

QColor SignInStyle::line() {
    return LedgerTones::line(AppTheme::current());
}

QColor SignInStyle::muted() {
    return Database::mutedText();
}

QPushButton* SignInStyle::filledButton(const QString& label, const QColor& colour) {
    QPushButton* filled = AppDialogShell::filledButton(label, colour);
    // The shared filled button has no disabled look of its own.
    filled->setStyleSheet(filled->styleSheet() +
                          QStringLiteral("QPushButton:disabled { background: %1; color: %2; }")
                              .arg(css(ElementStyle::withAlpha(colour, kDisabledAlpha)),
                                   css(ElementStyle::withAlpha(Database::onColor(colour), 160))));
    return filled;
}

QPushButton* SignInStyle::tonalButton(const QString& label, const QColor& colour) {
    return button(label,
                  QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                 " border-radius: 20px; padding: 0 18px; min-height: 40px; }"
                                 "QPushButton:hover, QPushButton:focus { background: %3; }"
                                 "QPushButton:pressed { background: %4; }"
                                 "QPushButton:disabled { color: %5; background: %2; }")
                      .arg(css(colour), css(ElementStyle::withAlpha(colour, 40)),
                           css(ElementStyle::withAlpha(colour, 64)), css(ElementStyle::withAlpha(colour, 90)),
                           css(ElementStyle::withAlpha(colour, kDisabledAlpha))));
}

QPushButton* SignInStyle::outlinedButton(const QString& label, const QColor& colour) {
    return button(label,
                  QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                 " border-radius: 20px; padding: 0 18px; min-height: 38px; }"
                                 "QPushButton:hover, QPushButton:focus { background: %3; }"
                                 "QPushButton:pressed { background: %4; }"
                                 "QPushButton:disabled { color: %5; border-color: %5; }")
                      .arg(css(colour), css(ElementStyle::withAlpha(colour, 150)),
                           css(ElementStyle::withAlpha(colour, 22)), css(ElementStyle::withAlpha(colour, 40)),
                           css(ElementStyle::withAlpha(colour, kDisabledAlpha))));
}

QPushButton* SignInStyle::textButton(const QString& label, const QColor& colour) {
    QPushButton* bare = AppDialogShell::textButton(label, colour);
    bare->setStyleSheet(bare->styleSheet() + QStringLiteral("QPushButton:disabled { color: %1; }")
                                                 .arg(css(ElementStyle::withAlpha(colour, kDisabledAlpha))));
    return bare;
}

QIcon SignInStyle::glyphIcon(char32_t glyph, const QColor& colour, int pixelSize) {
    return ElementStyle::glyphIcon(glyph, colour, pixelSize);
}

void SignInStyle::styleField(QLineEdit* field, const QColor& focus) {
    field->setLayoutDirection(Qt::LeftToRight);
    field->setFont(ElementStyle::font(16));
    // The focused edge is one pixel thicker; the padding gives it back so the
    // text does not move.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 14px; padding: 0 13px;"
                       " min-height: 46px; background: transparent; color: %2;"
                       " lineedit-password-character: 8226; }"
                       "QLineEdit:focus { border: 2px solid %3; padding: 0 12px; }"
                       "QLineEdit:disabled { color: %4; }")
            .arg(css(line()), css(AppTheme::current().text()), css(focus),
                 css(AppTheme::current().disabledText())));
}

TextBlock* SignInStyle::text(const QString& content, qreal pixelSize, int weight, QColor (*colour)(),
                             Qt::Alignment alignment) {
    auto* block = new TextBlock(content);
    block->setTextFont(ElementStyle::font(pixelSize, weight));
    block->setPaint([colour](const QRectF&) { return QBrush(colour()); });
    block->setHorizontalAlignment(alignment);
    return block;
}

QWidget* SignInStyle::badge(char32_t glyph) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon =
        new IconBox(glyph, AppTheme::current().primary(),
                    IconBox::Look{.box = 72, .glyphSize = 40, .tintAlpha = 34, .radius = 22, .weight = 500});
    icon->setObjectName(QStringLiteral("badge"));
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, icon,
                     [icon] { icon->setColour(AppTheme::current().primary()); });
    row->addStretch();
    row->addWidget(icon);
    row->addStretch();
    return holder;
}

QString SignInStyle::failureText(std::exception_ptr failure) {
    return PostgresBackend::describePgError(failure);
}

void SignInStyle::clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}
