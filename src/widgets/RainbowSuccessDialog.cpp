#include "widgets/RainbowSuccessDialog.h"

#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/FileDragBox.h"
#include "widgets/TextBlock.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
constexpr int kPad = 22;
constexpr int kDisc = 64;
constexpr qreal kCheck = 38;
constexpr int kGlowAlpha = 70;

// The gradient disc with a white check mark.
class CheckDisc final : public QWidget {
public:
    CheckDisc() {
        setFixedSize(kDisc, kDisc);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(RainbowSuccessDialog::rainbow(QRectF(rect())));
        painter.drawEllipse(QRectF(rect()));
        ElementStyle::drawGlyph(painter, QRectF(rect()), RainbowSuccessDialog::kCheckIcon, kCheck, Qt::white,
                                700);
    }
};

TextBlock* centred(const QString& text, const QFont& font) {
    auto* block = new TextBlock(text);
    block->setTextFont(font);
    block->setHorizontalAlignment(Qt::AlignHCenter);
    return block;
}

QCoro::Task<void> closed(QCoro::Task<std::optional<QVariant>> shown) {
    co_await std::move(shown);
}
} // namespace

QLinearGradient RainbowSuccessDialog::rainbow(const QRectF& over) {
    QLinearGradient gradient(over.topRight(), over.bottomLeft());
    for (std::size_t i = 0; i < kRainbow.size(); ++i)
        gradient.setColorAt(qreal(i) / (kRainbow.size() - 1), QColor::fromRgba(kRainbow[i]));
    return gradient;
}

RainbowSuccessDialog::RainbowSuccessDialog(const QString& title, const QString& message,
                                           const QString& detail, const Options& options, QWidget* parent)
    : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setMaximumWidth(kCardWidth + int(2 * kFrameWidth) + 2 * kGlowRoom);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ElementStyle::followTheme(this);

    auto* column = new QVBoxLayout(this);
    const int edge = kGlowRoom + int(kFrameWidth) + kPad;
    column->setContentsMargins(edge, edge, edge, edge - 6);
    column->setSpacing(10);
    column->addWidget(new CheckDisc, 0, Qt::AlignHCenter);

    TextBlock* heading = centred(title, ElementStyle::font(18, QFont::Bold));
    heading->setPaint([](const QRectF& text) { return QBrush(rainbow(text)); });
    column->addWidget(heading);
    column->addWidget(centred(message, ElementStyle::font(12.5)));
    TextBlock* detailText = centred(detail, ElementStyle::font(11));
    detailText->setColor(QColor::fromRgba(kDetailGrey));
    column->addWidget(detailText);

    if (options.filePath) {
        m_dragBox = new FileDragBox(
            *options.filePath, QFileInfo(*options.filePath).fileName(), QColor::fromRgba(kFileColour),
            kZipIcon, {.format = FileFormat::zip(), .hint = dragHint(), .extra = nullptr, .dense = false});
        column->addSpacing(4);
        column->addWidget(m_dragBox);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    for (QWidget* action : options.extraActions)
        buttons->addWidget(action);
    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), AppTheme::current().primary());
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    buttons->addWidget(close);
    buttons->addStretch(1);
    column->addSpacing(4);
    column->addLayout(buttons);
}

QSize RainbowSuccessDialog::sizeHint() const {
    return {maximumWidth(), heightForWidth(maximumWidth())};
}

void RainbowSuccessDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(kGlowRoom, kGlowRoom, -kGlowRoom, -kGlowRoom);

    // A soft glow: rings fading outwards.
    QColor glow = QColor::fromRgba(kGlow);
    for (int i = kGlowRoom; i >= 1; --i) {
        const qreal fade = 1.0 - qreal(i) / (kGlowRoom + 1);
        glow.setAlpha(int(kGlowAlpha * fade * fade / 3));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(outer.adjusted(-i, -i, i, i), kRadius + i, kRadius + i);
    }

    QPainterPath frame;
    frame.addRoundedRect(outer, kRadius, kRadius);
    painter.fillPath(frame, rainbow(outer));
    const QRectF inner = outer.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
    QPainterPath card;
    card.addRoundedRect(inner, kRadius - kFrameWidth, kRadius - kFrameWidth);
    painter.fillPath(card, AppTheme::current().surface());
}

QCoro::Task<void> RainbowSuccessDialog::showRainbowSuccessDialog(QWidget* context, const QString& title,
                                                                 const QString& message,
                                                                 const QString& detail,
                                                                 const Options& options) {
    return closed(AppDialog::showShell(context, new RainbowSuccessDialog(title, message, detail, options)));
}

#include "moc_RainbowSuccessDialog.cpp"
