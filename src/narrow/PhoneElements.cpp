#include "narrow/PhoneElements.h"
#include "widgets/ThemeRules.h"

#include "narrow/PhoneFieldFrame.h"
#include "narrow/PhoneLayoutState.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <qcoro/qcorosignal.h>

namespace {
// Relays a sheet's end to its waiting task one event later, so a sheet that
// goes with its page resumes the task only once the page is fully gone.
class SheetWait final : public QObject {
    Q_OBJECT
  Q_SIGNALS:
    void done();
};
} // namespace

PhoneCard::PhoneCard(QWidget* child, std::function<void()> onTap, std::optional<QColor> tone, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_tone(tone) {
    setObjectName(QStringLiteral("phoneCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10 + kGapBelow);
    if (child) layout->addWidget(child);
    if (m_onTap) setCursor(Qt::PointingHandCursor);
}

QColor PhoneCard::fill() const {
    const QColor surface = AppTheme::current().surface();
    if (!m_tone) return surface;
    // The tint laid over the surface.
    const QColor t = PhoneElements::tint(*m_tone);
    const qreal a = t.alphaF();
    return QColor::fromRgbF(surface.redF() * (1 - a) + t.redF() * a, surface.greenF() * (1 - a) + t.greenF() * a,
                            surface.blueF() * (1 - a) + t.blueF() * a);
}

QColor PhoneCard::border() const { return m_tone ? *m_tone : LedgerTones::line(AppTheme::current()); }

void PhoneCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = borderWidth();
    painter.setPen(QPen(border(), w));
    painter.setBrush(fill());
    painter.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2 - kGapBelow), 14, 14);
}

void PhoneCard::mousePressEvent(QMouseEvent* event) {
    m_pressed = m_onTap && event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void PhoneCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap) m_onTap();
    else QWidget::mouseReleaseEvent(event);
}

QFont PhoneElements::_style(qreal pixelSize, int weight) {
    QFont font(AppFonts::persianFaNum());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    // Nearest of the bundled faces; a tie goes to the heavier one.
    const std::pair<int, QFont::Weight> faces[] = {
        {300, QFont::Light}, {400, QFont::Normal}, {500, QFont::Medium}, {600, QFont::DemiBold}, {700, QFont::Bold}};
    QFont::Weight chosen = QFont::Normal;
    int best = 10000;
    for (const auto& [value, face] : faces)
        if (std::abs(weight - value) <= best) {
            best = std::abs(weight - value);
            chosen = face;
        }
    font.setWeight(chosen);
    return font;
}

QFont PhoneElements::_figureFont(qreal pixelSize) {
    return ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), pixelSize);
}

QColor PhoneElements::mutedText() {
    const AppTheme& theme = AppTheme::current();
    const QColor variant = theme.onSurfaceVariant();
    return variant.isValid() ? variant : theme.text();
}

QColor PhoneElements::tint(const QColor& colour) {
    QColor t = colour;
    t.setAlphaF(AppTheme::current().isDark() ? 0.22 : 0.10);
    return t;
}

PhoneCard* PhoneElements::_phoneCard(QWidget* child, std::function<void()> onTap, std::optional<QColor> tone) const {
    return new PhoneCard(child, std::move(onTap), tone);
}

QPushButton* PhoneElements::_phoneChip(char32_t icon, const QString& label, std::function<void()> onTap) const {
    const QColor accent = _accent();
    auto* chip = new QPushButton(label);
    chip->setObjectName(QStringLiteral("phoneChip"));
    chip->setIcon(ElementStyle::glyphIcon(icon, accent, 18));
    chip->setFont(_style(13, 500));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:16px;"
                                       "padding:5px 12px;color:%3;}")
                            .arg(ElementStyle::cssRgba(tint(accent)), accent.name(), AppTheme::current().text().name()));
    QObject::connect(chip, &QPushButton::clicked, chip, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return chip;
}

QWidget* PhoneElements::_phoneSectionHeader(const QString& title, const QList<QWidget*>& actions) const {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("phoneSectionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 14, 2, 6);
    auto* label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("phoneSectionTitle"));
    label->setFont(_style(14, 600));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(mutedText().name()));
    row->addWidget(label, 1);
    for (QWidget* action : actions) row->addWidget(action);
    return header;
}

QLabel* PhoneElements::_phoneEmptyLine(const QString& text) const {
    auto* line = new QLabel(text);
    line->setTextFormat(Qt::PlainText);
    line->setObjectName(QStringLiteral("phoneEmptyLine"));
    line->setAlignment(Qt::AlignCenter);
    line->setFont(_style(13, 400));
    line->setStyleSheet(QStringLiteral("color:%1;padding:14px;").arg(mutedText().name()));
    return line;
}

QPushButton* PhoneElements::_phoneTextAction(char32_t icon, const QString& label, std::function<void()> onTap,
                                             bool filled) const {
    const QColor accent = _accent();
    auto* button = new QPushButton(label);
    button->setObjectName(filled ? QStringLiteral("phoneTextActionFilled") : QStringLiteral("phoneTextActionOutlined"));
    button->setProperty("filled", filled);
    button->setIcon(ElementStyle::glyphIcon(icon, filled ? QColor(Qt::white) : accent, 18));
    button->setFont(_style(13, 600));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(filled ? QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:"
                                                  "10px;padding:6px 12px;margin-right:6px;}")
                                       .arg(Database::fillUnder(accent).name())
                                 : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;"
                                                  "border-radius:10px;padding:6px 12px;margin-right:6px;}")
                                       .arg(accent.name()));
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return button;
}

QWidget* PhoneElements::_phoneField(const QString& label, QWidget* child, bool framed) const {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("phoneField"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    auto* caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    caption->setObjectName(QStringLiteral("phoneFieldLabel"));
    caption->setFont(_style(12, 500));
    caption->setStyleSheet(QStringLiteral("color:%1;").arg(mutedText().name()));
    column->addWidget(caption);
    if (framed) column->addWidget(new PhoneFieldFrame(_accent(), child));
    else if (child) column->addWidget(child);
    return block;
}

QCoro::Task<void> PhoneElements::_phoneSheet(QPointer<QWidget> page, QPointer<PhoneLayoutState> state, QColor accent,
                                             PhoneSheetBuilder builder, QString title, QWidget* trailing) {
    if (!page) co_return;
    if (state) state->raiseOpenSheets();
    auto wait = std::make_unique<SheetWait>();
    try {
        auto* sheet = new PhoneSheet(page, state, accent, std::move(builder), title, trailing);
        QObject::connect(sheet, &PhoneSheet::finished, wait.get(), &SheetWait::done, Qt::QueuedConnection);
        co_await qCoro(wait.get(), &SheetWait::done);
    } catch (...) {
        if (page && state) state->lowerOpenSheets();
        throw;
    }
    if (page && state) state->lowerOpenSheets();
}

#include "PhoneElements.moc"

#include "moc_PhoneElements.cpp"
