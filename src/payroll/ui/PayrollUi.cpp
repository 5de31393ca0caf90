#include "payroll/ui/PayrollUi.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/ReportUi.h"
#include "widgets/ElementStyle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <QVBoxLayout>

namespace PayrollUi {

QColor kPayrollAccent() {
    return Database::themedAccent(QColor::fromRgba(kPayrollAccentDark), QColor::fromRgba(kPayrollAccentLight));
}

QColor kDeductionColor() {
    return tones().outflow();
}

LedgerTones tones() {
    return LedgerTones::of(QColor::fromRgba(kPayrollAccentLight), QColor::fromRgba(kPayrollAccentDark));
}

QWidget* payrollDecoration(QLineEdit* field, const PayrollDecoration& decoration) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("payrollField"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!decoration.label.isEmpty()) {
        TextBlock* label = TextBuilders::mutedText(decoration.label, 12, 1);
        label->setObjectName(QStringLiteral("fieldLabel"));
        column->addWidget(label);
    }
    const QColor accent = kPayrollAccent();
    const AppTheme& theme = AppTheme::current();
    field->setPlaceholderText(decoration.hint);
    field->setMinimumHeight(40);
    if (decoration.icon != 0)
        field->addAction(ElementStyle::glyphIcon(decoration.icon, accent, 18), QLineEdit::LeadingPosition);
    // One pixel grey at rest, two in the accent with the focus; the padding
    // takes the extra pixel back so the text does not move.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %4; border: 1px solid %2; border-radius: 10px;"
                                        " padding: 5px 9px; }"
                                        "QLineEdit:focus { border: 2px solid %3; padding: 4px 8px; }")
                             .arg(ElementStyle::cssRgba(theme.surface()),
                                  ElementStyle::cssRgba(Database::fieldOutline()),
                                  ElementStyle::cssRgba(accent), ElementStyle::cssRgba(theme.text())));
    column->addWidget(field);
    TextBlock* helper = TextBuilders::mutedText(decoration.helper, 11, 2);
    helper->setObjectName(QStringLiteral("fieldHelper"));
    helper->setVisible(!decoration.helper.isEmpty());
    column->addWidget(helper);
    return block;
}

double parseAmount(const QString& text) {
    return AmountText::parseAmount(text);
}

QString fieldText(double value, bool grouped) {
    if (value == 0 || !std::isfinite(value)) return QString();
    const QString exact = QString::fromStdString(DecimalMath::decOf(value).toString());
    if (!grouped) return exact;
    const std::optional<AmountText::Edit> edit = AmountText::reformatAmountInput(exact);
    return edit ? edit->text : AmountText::formatNumber(value);
}

QString fa(const QString& text) {
    return AmountText::localizeFigure(text);
}

QString money(double amount, bool dashForZero) {
    if (dashForZero && amount == 0) return QStringLiteral("—");
    return fa(ReportUi::moneyBare(amount));
}

void closePage(QWidget* page) {
    if (!page) return;
    if (Navigator* nav = PageKit::navigatorOf(page); nav && nav->top() == page) nav->pop();
}

QWidget* appBar(QWidget* page, const QString& title, char32_t icon, const QList<QWidget*>& trailing) {
    const QColor accent = kPayrollAccent();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("payrollAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#payrollAppBar { background: %1; }").arg(ElementStyle::hexWithAlpha(accent, 30)));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);
    QPointer<QWidget> owner(page);
    // Asks the page, which may hold unsaved edits.
    auto* back = new AppBackButton(accent, [owner] {
        if (Navigator* nav = PageKit::navigatorOf(owner); nav && nav->top() == owner) nav->maybePop();
    });
    back->setObjectName(QStringLiteral("backButton"));
    line->addWidget(back);
    line->addWidget(new IconBox(icon, accent, {.box = 26, .glyphSize = 22}));
    TextBlock* text = TextBuilders::text(title, 17, QFont::Bold, 1);
    text->setObjectName(QStringLiteral("pageTitle"));
    text->setColor(accent);
    line->addWidget(text, 1);
    for (QWidget* action : trailing) line->addWidget(action);
    return bar;
}

} // namespace PayrollUi

// ---- PayrollChip ----

PayrollChip::PayrollChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ElementStyle::followTheme(this);
}

void PayrollChip::setChosen(bool chosen) {
    m_chosen = chosen;
    update();
}

void PayrollChip::setMark(bool mark) {
    m_mark = mark;
    updateGeometry();
    update();
}

QSize PayrollChip::sizeHint() const {
    const qreal textWidth = ElementStyle::advance(text(), ElementStyle::font(13, QFont::Bold));
    return {int(std::ceil(textWidth)) + 30 + (m_mark ? 12 : 0), 34};
}

void PayrollChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const QColor accent = PayrollUi::kPayrollAccent();
    const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(m_chosen ? accent : LedgerTones::line(theme), m_chosen ? 2 : 1));
    const QColor chosenFill = ElementStyle::withAlpha(accent, theme.isDark() ? 60 : 38);
    painter.setBrush(m_chosen ? chosenFill : ElementStyle::withAlpha(theme.surface(), theme.isDark() ? 120 : 200));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    if (hasFocus()) {
        painter.setPen(QPen(ElementStyle::withAlpha(accent, 140), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(pill.adjusted(2, 2, -2, -2), pill.height() / 2 - 2, pill.height() / 2 - 2);
    }
    QRectF textBox = QRectF(rect());
    if (m_mark) {
        // The mark stands after the text: on its left in right to left.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QPointF centre(rtl ? 14 : width() - 14, height() / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PayrollUi::tones().inflow());
        painter.drawEllipse(centre, 3.5, 3.5);
        textBox = rtl ? textBox.adjusted(12, 0, 0, 0) : textBox.adjusted(0, 0, -12, 0);
    }
    painter.setFont(ElementStyle::font(13, m_chosen ? QFont::Bold : QFont::Medium));
    // The accent as the chosen chip's ink where it reads on its own fill.
    painter.setPen(m_chosen ? Database::textInk(Database::readableOnPage(accent, chosenFill)) : theme.text());
    painter.drawText(textBox, Qt::AlignCenter, text());
}

// ---- PayrollTapBox ----

PayrollTapBox::PayrollTapBox(const QColor& tone, int fillAlpha, qreal radius, QWidget* parent)
    : QAbstractButton(parent), m_tone(tone), m_fillAlpha(fillAlpha), m_radius(radius) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize PayrollTapBox::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize(40, 40);
}

QSize PayrollTapBox::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(40, 40);
}

void PayrollTapBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const int alpha = isEnabled() && underMouse() ? m_fillAlpha + 12 : m_fillAlpha;
    painter.setPen(QPen(ElementStyle::withAlpha(m_tone, 90), 1));
    painter.setBrush(ElementStyle::withAlpha(m_tone, alpha));
    painter.drawRoundedRect(box, m_radius, m_radius);
    if (hasFocus()) {
        painter.setPen(QPen(ElementStyle::withAlpha(m_tone, 160), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), m_radius - 2, m_radius - 2);
    }
}

// ---- PayrollGrid ----

PayrollGrid::PayrollGrid(std::function<int(int width)> columns, int gap, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_gap(gap) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PayrollGrid::addItem(QWidget* item) {
    item->setParent(this);
    m_items << item;
    item->show();
    updateGeometry();
}

int PayrollGrid::heightForWidth(int width) const {
    if (m_items.isEmpty() || width <= 0) return 0;
    const int columns = std::max(1, m_columns(width));
    const int itemWidth = (width - (columns - 1) * m_gap) / columns;
    int y = 0;
    for (int start = 0; start < m_items.size(); start += columns) {
        int rowHeight = 0;
        for (int c = 0; c < columns && start + c < m_items.size(); ++c) {
            const QWidget* item = m_items[start + c];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, h, item->minimumSizeHint().height()});
        }
        y += rowHeight + m_gap;
    }
    return y - m_gap;
}

QSize PayrollGrid::sizeHint() const {
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QSize PayrollGrid::minimumSizeHint() const {
    return {0, 0};
}

void PayrollGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layouts above that size by hint alone would keep the height of another
    // width and cut the last rows off: the height this width needs is the least.
    if (const int needed = heightForWidth(width()); minimumHeight() != needed) setMinimumHeight(needed);
    place();
}

bool PayrollGrid::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void PayrollGrid::place() {
    const int width = this->width();
    if (m_items.isEmpty() || width <= 0) return;
    const int columns = std::max(1, m_columns(width));
    const int itemWidth = (width - (columns - 1) * m_gap) / columns;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (int start = 0; start < m_items.size(); start += columns) {
        int rowHeight = 0;
        for (int c = 0; c < columns && start + c < m_items.size(); ++c) {
            const QWidget* item = m_items[start + c];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, h, item->minimumSizeHint().height()});
        }
        for (int c = 0; c < columns && start + c < m_items.size(); ++c) {
            const int x = rtl ? width - (c + 1) * itemWidth - c * m_gap : c * (itemWidth + m_gap);
            m_items[start + c]->setGeometry(x, y, itemWidth, rowHeight);
        }
        y += rowHeight + m_gap;
    }
}

#include "moc_PayrollUi.cpp"
