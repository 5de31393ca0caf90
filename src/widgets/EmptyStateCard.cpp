#include "widgets/EmptyStateCard.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDisc = 88;
constexpr qreal kDiscGlyph = 44;
constexpr int kDiscTintAlpha = 31;
constexpr int kButtonGlyph = 20;
constexpr int kSideMargin = 16;

// The icon in a circle tinted with the colour.
class IconDisc final : public QWidget {
public:
    IconDisc(char32_t icon, const QColor& colour, QWidget* parent)
        : QWidget(parent), icon_(icon), colour_(colour) {
        setFixedSize(kDisc, kDisc);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = colour_;
        tint.setAlpha(kDiscTintAlpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(rect());
        ElementStyle::drawGlyph(painter, rect(), icon_, kDiscGlyph, colour_);
    }

private:
    char32_t icon_;
    QColor colour_;
};

QString rgba(QColor colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}
} // namespace

EmptyStateCard::EmptyStateCard(char32_t icon, const QString& title, const QString& text,
                               const QString& actionLabel, char32_t actionIcon, std::function<void()> action,
                               const QColor& colour, QWidget* extra, QWidget* parent)
    : QScrollArea(parent), actionIcon_(actionIcon), colour_(colour), column_(new QWidget),
      title_(new QLabel(title)), text_(new QLabel(text)), button_(new QPushButton(actionLabel)) {
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centre = new QVBoxLayout(holder);
    centre->setContentsMargins(kSideMargin, 24, kSideMargin, 24);
    // Centred by the side margins (see resizeEvent) rather than by an
    // alignment: an aligned item is given the height its content needs at the
    // full width, which cuts the wrapped texts at the narrower width it has.
    centre_ = centre;
    centre->addStretch();
    centre->addWidget(column_);
    centre->addStretch();
    column_->setMaximumWidth(maxColumnWidth);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new IconDisc(icon, colour, column_), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    title_->setFont(ElementStyle::font(18, QFont::Bold));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addSpacing(8);
    text_->setFont(ElementStyle::font(13.5));
    text_->setAlignment(Qt::AlignHCenter);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    if (extra) {
        layout->addSpacing(16);
        layout->addWidget(extra);
    }
    layout->addSpacing(22);
    button_->setFont(ElementStyle::font(14, QFont::DemiBold));
    button_->setIconSize(QSize(kButtonGlyph, kButtonGlyph));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setEnabled(bool(action));
    if (action) connect(button_, &QPushButton::clicked, this, [action] { action(); });
    layout->addWidget(button_, 0, Qt::AlignHCenter);

    setWidget(holder);
    restyle();
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, &EmptyStateCard::restyle);
}

void EmptyStateCard::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const int side = std::max(kSideMargin, (viewport()->width() - maxColumnWidth) / 2);
    if (centre_->contentsMargins().left() != side) centre_->setContentsMargins(side, 24, side, 24);
}

void EmptyStateCard::restyle() {
    const QColor onColour = Database::onColor(colour_);
    QColor disabled = colour_;
    disabled.setAlpha(97);
    QColor disabledText = onColour;
    disabledText.setAlpha(160);
    button_->setIcon(ElementStyle::glyphIcon(actionIcon_, button_->isEnabled() ? onColour : disabledText, kButtonGlyph));
    button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                          " border-radius: 12px; padding: 10px 22px; }"
                                          "QPushButton:hover { background: %3; }"
                                          "QPushButton:disabled { background: %4; color: %5; }")
                               .arg(rgba(colour_), rgba(onColour), rgba(colour_.lighter(108)), rgba(disabled),
                                    rgba(disabledText)));
    QPalette muted = text_->palette();
    muted.setColor(QPalette::WindowText, Database::mutedText());
    text_->setPalette(muted);
}

#include "moc_EmptyStateCard.cpp"
