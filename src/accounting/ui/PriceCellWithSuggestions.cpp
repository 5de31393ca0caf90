#include "accounting/ui/PriceCellWithSuggestions.h"

#include "core/AmountText.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceItem.h"
#include "storage/Jalali.h"
#include "widgets/PriceInput.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PriceCellWithSuggestions::PriceCellWithSuggestions(InvoiceItem* row, QColor accent, std::function<void()> onChanged,
                                                   QWidget* parent)
    : QWidget(parent), m_row(row), m_accent(accent), m_onChanged(std::move(onChanged)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    m_arrow = new QPushButton(QStringLiteral("▾"));
    m_arrow->setObjectName(QStringLiteral("suggestionsArrow"));
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setFlat(true);
    m_arrow->setFixedWidth(20);
    m_field = new QLineEdit(row->priceText);
    m_field->setObjectName(QStringLiteral("price"));
    m_field->setValidator(priceInputFormatters());
    m_field->setPlaceholderText(QStringLiteral("قیمت"));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->installEventFilter(this);
    setFocusProxy(m_field);
    line->addWidget(m_arrow);
    line->addWidget(m_field, 1);
    connect(m_arrow, &QPushButton::clicked, this, [this] {
        if (isOpen())
            _removeOverlay();
        else
            _showOverlay();
    });
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_row->priceText = typed;
        m_row->price = AmountText::parseAmount(typed);
        if (m_onChanged) m_onChanged();
    });
}

PriceCellWithSuggestions::~PriceCellWithSuggestions() {
    qApp->removeEventFilter(this);
    if (m_overlay) delete m_overlay.data();
}

QList<QPushButton*> PriceCellWithSuggestions::entries() const {
    if (!m_overlay) return {};
    return m_overlay->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

void PriceCellWithSuggestions::_showOverlay() {
    if (isOpen() || !isVisible()) return;
    m_keys.open(m_row->priceSuggestions, m_row->price);
    _rebuildOverlay();
}

void PriceCellWithSuggestions::_removeOverlay() {
    if (!isOpen() && !m_overlay) return;
    qApp->removeEventFilter(this);
    m_keys.close();
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    m_arrow->setText(QStringLiteral("▾"));
}

void PriceCellWithSuggestions::_rebuildOverlay() {
    if (!isOpen()) return;
    // A press anywhere else closes the list (installed once: Qt keeps one).
    qApp->installEventFilter(this);
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
    }
    // A child of the window, not a popup window: the field keeps the keyboard.
    auto* panel = new QWidget(window());
    panel->setObjectName(QStringLiteral("priceSuggestions"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#priceSuggestions{background:palette(base);border:1px solid %1;border-radius:10px;}")
                             .arg(m_accent.name()));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    const Json& suggestions = m_row->priceSuggestions;
    for (int i = 0; i < int(suggestions.size()); ++i) {
        const Json& s = suggestions[std::size_t(i)];
        const double amount = PriceSuggestionKeys::amountOf(s);
        const bool current = amount == m_row->price;
        const bool highlighted = i == m_keys.highlighted();
        QString badge = JsonFields::anyTextOf(s, "Name");
        if (s.contains("Date") && s["Date"].is_number()) {
            const QDate date = QDateTime::fromMSecsSinceEpoch(s["Date"].get<qint64>()).date();
            badge += QStringLiteral(" ⟲ ") + AmountText::localizeDigits(JalaliDates::formatJalali(Jalali::fromGregorian(date)));
        }
        auto* entry = new QPushButton((current ? QStringLiteral("✓ ") : QStringLiteral("   ")) +
                                      AmountText::formatNumber(amount) + QLatin1Char(' ') +
                                      JsonFields::anyTextOf(s, "Currency") + QStringLiteral("   ") + badge);
        entry->setFocusPolicy(Qt::NoFocus);
        entry->setFlat(true);
        QColor tint = m_accent;
        tint.setAlpha(highlighted ? 90 : current ? 30 : 0);
        entry->setStyleSheet(QStringLiteral("QPushButton{text-align:right;padding:4px;border-radius:6px;background:%1;%2%3}")
                                 .arg(tint.name(QColor::HexArgb),
                                      highlighted ? QStringLiteral("border:1px solid %1;").arg(m_accent.name()) : QString(),
                                      current ? QStringLiteral("font-weight:bold;") : QString()));
        connect(entry, &QPushButton::clicked, this, [this, i] { _applyPrice(i); });
        panel->layout()->addWidget(entry);
    }
    panel->setFixedWidth(230);
    panel->adjustSize();
    panel->move(m_field->mapTo(window(), QPoint(0, 36)));
    panel->show();
    panel->raise();
    m_overlay = panel;
    m_arrow->setText(QStringLiteral("▴"));
}

void PriceCellWithSuggestions::_applyPrice(int index) {
    const Json& suggestions = m_row->priceSuggestions;
    if (index < 0 || index >= int(suggestions.size())) return;
    const Json s = suggestions[std::size_t(index)];
    const double amount = PriceSuggestionKeys::amountOf(s);
    m_row->price = amount;
    m_row->priceText = AmountText::formatNumber(amount);
    const QString currency = JsonFields::anyTextOf(s, "Currency");
    if (!currency.isEmpty()) m_row->currency = currency;
    m_field->setText(m_row->priceText);
    if (m_onChanged) m_onChanged();
    _removeOverlay();
}

bool PriceCellWithSuggestions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isOpen()) {
        auto* target = qobject_cast<QWidget*>(watched);
        const bool inside = target && (target == m_field || target == m_arrow || target == m_overlay ||
                                       (m_overlay && m_overlay->isAncestorOf(target)));
        if (!inside) _removeOverlay();
        return false;
    }
    if (watched != m_field) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        _removeOverlay();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        PriceSuggestionKeys::Key key = PriceSuggestionKeys::Key::other;
        if (press->modifiers() == Qt::NoModifier || press->modifiers() == Qt::KeypadModifier) {
            switch (press->key()) {
            case Qt::Key_Down: key = PriceSuggestionKeys::Key::down; break;
            case Qt::Key_Up: key = PriceSuggestionKeys::Key::up; break;
            case Qt::Key_Return:
            case Qt::Key_Enter: key = PriceSuggestionKeys::Key::enter; break;
            case Qt::Key_Escape: key = PriceSuggestionKeys::Key::escape; break;
            default: break;
            }
        }
        const bool wasOpen = isOpen();
        switch (m_keys.press(key, m_row->priceSuggestions, m_row->price)) {
        case PriceSuggestionKeys::Effect::ignored: return false;
        case PriceSuggestionKeys::Effect::apply: _applyPrice(m_keys.highlighted()); return true;
        case PriceSuggestionKeys::Effect::moveNext: focusNextChild(); return true;
        case PriceSuggestionKeys::Effect::handled:
            if (isOpen())
                _rebuildOverlay();
            else if (wasOpen)
                _removeOverlay();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_PriceCellWithSuggestions.cpp"
