#include "invoice/ui/RowCells.h"

#include "core/AmountText.h"
#include "core/Translations.h"
#include "invoice/InvoiceItem.h"

#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/PriceInput.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <algorithm>

double discountPercentOf(const InvoiceItem& row) {
    if (row.discountMode == QLatin1String("%")) return row.discountPercent;
    const double base = row.quantity * row.price;
    if (base > 0 && row.discount > 0) return row.discount / base * 100;
    return 0;
}

DiscountCell::DiscountCell(InvoiceItem* item, Options options, QWidget* parent)
    : QWidget(parent), m_item(item), m_options(std::move(options)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    setLayoutDirection(Qt::LeftToRight);
    auto field = [](const QString& hint) {
        auto* f = new QLineEdit;
        f->setValidator(priceInputFormatters());
        f->setAlignment(Qt::AlignCenter);
        f->setPlaceholderText(hint);
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        return f;
    };
    m_percent = field(QStringLiteral("0"));
    m_percent->setObjectName(QStringLiteral("discount-percent"));
    m_amount = field(TheTranslations::translate(QStringLiteral("Discount")));
    m_amount->setObjectName(QStringLiteral("discount-amount"));
    m_amount->setText(item->discountText);
    row->addWidget(m_percent, 3);
    row->addWidget(m_amount, 5);
    m_percent->installEventFilter(this);
    m_amount->installEventFilter(this);
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString& t) { percentChanged(t); });
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString& t) { amountChanged(t); });
    showPercent();
    restyle();
}

void DiscountCell::setItem(InvoiceItem* item) {
    m_item = item;
    if (!m_amount->hasFocus()) m_amount->setText(item->discountText);
    if (!m_percent->hasFocus()) showPercent();
    restyle();
}

void DiscountCell::forgetRowsUnder(const QWidget* rows) {
    for (DiscountCell* cell : rows->findChildren<DiscountCell*>()) {
        cell->m_item = nullptr;
        cell->m_options.onChanged = nullptr;
        cell->m_options.onTabOut = nullptr;
        cell->m_percent->removeEventFilter(cell);
        cell->m_amount->removeEventFilter(cell);
        cell->m_percent->disconnect(cell);
        cell->m_amount->disconnect(cell);
    }
}

bool DiscountCell::percentActive() const {
    return m_item->discountMode == QLatin1String("%");
}

bool DiscountCell::amountActive() const {
    return m_item->discountMode != QLatin1String("%") && m_item->discount > 0;
}

void DiscountCell::showPercent() {
    const double percent = discountPercentOf(*m_item);
    const QString text = percent != 0 ? AmountText::formatNumber(percent) : QString();
    if (m_item->discountPercentText != text) m_item->discountPercentText = text;
    if (m_percent->text() != text) m_percent->setText(text);
}

void DiscountCell::percentChanged(const QString& text) {
    m_item->discountPercentText = text;
    m_item->discountMode = QStringLiteral("%");
    // A typed 150 stays on screen while 100 is used.
    m_item->discountPercent = std::clamp(AmountText::parseAmount(text), 0.0, 100.0);
    if (m_options.onChanged) m_options.onChanged();
    m_amount->setText(m_item->discountText);
    restyle();
}

void DiscountCell::amountChanged(const QString& text) {
    m_item->discountText = text;
    m_item->discountMode = QStringLiteral("=");
    m_item->discount = AmountText::parseAmount(text);
    if (m_options.onChanged) m_options.onChanged();
    showPercent();
    restyle();
}

void DiscountCell::restyle() {
    auto style = [this](QLineEdit* f, bool active) {
        const QColor accent = m_options.accent;
        f->setStyleSheet(
            active ? QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; }"
                                    "QLineEdit:focus { border: 1.5px solid %1; }")
                         .arg(accent.name(), ElementStyle::hexWithAlpha(accent, 28),
                              ElementStyle::hexWithAlpha(accent, 90))
                   : QStringLiteral("QLineEdit { background: transparent; border: 1px solid rgba(128,128,128,60);"
                                    " border-radius: 6px; } QLineEdit:focus { border: 1.5px solid %1; }")
                         .arg(accent.name()));
        f->setProperty("active", active);
    };
    style(m_percent, percentActive());
    style(m_amount, amountActive());
}

bool DiscountCell::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_percent || watched == m_amount) && event->type() == QEvent::FocusIn) {
        auto* f = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, f, [f] { if (f->hasFocus()) f->selectAll(); });
    }
    if (watched == m_percent && event->type() == QEvent::FocusOut) {
        showPercent(); // a typed 150 becomes 100
        restyle();
    }
    if (watched == m_percent && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) && !key->isAutoRepeat() &&
            m_options.onTabOut && m_options.onTabOut())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

UnitCell::UnitCell(QString currentUnit, UnitOptions options, QColor accent,
                   std::function<void(std::optional<QString>)> onChanged, QWidget* parent)
    : QWidget(parent), m_accent(accent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    m_combo = new QComboBox;
    m_combo->setObjectName(QStringLiteral("unit"));
    m_combo->setFrame(false);
    m_combo->setPlaceholderText(TheTranslations::translate(QStringLiteral("Unit")));
    const QColor ink = AppTheme::current().isDark() ? Qt::white : Qt::black;
    m_combo->setStyleSheet(QStringLiteral("QComboBox { background: transparent; border: none; padding: 0 4px; color: %1; }"
                                          "QComboBox::drop-down { width: 0px; border: none; }")
                               .arg(ink.name()));
    int current = -1;
    for (const auto& [code, label] : options) {
        if (code == currentUnit) current = m_combo->count();
        m_combo->addItem(label, code);
    }
    m_combo->setCurrentIndex(current);
    row->addWidget(m_combo);
    AppShortcuts::passCommandKeys(m_combo);
    connect(m_combo, &QComboBox::activated, this, [this, onChanged = std::move(onChanged)](int index) {
        const QVariant code = m_combo->itemData(index);
        onChanged(code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt);
    });
}

void UnitCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ElementStyle::withAlpha(m_accent, 100));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}



#include "moc_RowCells.cpp"
