#include "invoice/ui/SearchableInvoiceFields.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/WrapLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace SearchableInvoiceFields {

QStringList personContactOptions(const std::optional<Json>& person, const QStringList& keys) {
    QStringList out;
    if (!person || !person->is_object()) return out;
    for (const QString& key : keys) {
        const auto found = person->find(key.toStdString());
        if (found == person->end() || !found->is_array()) continue;
        for (const Json& value : *found) {
            const QString text = JsonFields::textOrEmpty(value).trimmed();
            if (!text.isEmpty() && !out.contains(text)) out << text;
        }
    }
    return out;
}

QStringList splitContactSelection(const QString& text, const QStringList& options) {
    const QString whole = text.trimmed();
    if (whole.isEmpty()) return {};
    if (options.contains(whole)) return {whole};
    QStringList pieces;
    for (const QString& piece : whole.split(QStringLiteral(" - "))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) pieces << trimmed;
    }
    QStringList parts;
    int at = 0;
    while (at < pieces.size()) {
        int taken = 0;
        for (int length = int(pieces.size()) - at; length >= 1; --length) {
            const QString run = pieces.mid(at, length).join(QStringLiteral(" - "));
            if (options.contains(run)) {
                parts << run;
                taken = length;
                break;
            }
        }
        if (taken == 0) {
            parts << pieces[at]; // free text stays
            taken = 1;
        }
        at += taken;
    }
    return parts;
}

namespace {
bool canTakeFocus(const QWidget* w) {
    return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}
} // namespace

QWidget* nextInTabOrder(QWidget* from, bool forward) {
    if (!from) return nullptr;
    QWidget* w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) return nullptr;
        if (w->window() == from->window() && canTakeFocus(w) && !w->focusProxy()) return w;
    }
}

void focusNextAfterPick(QWidget* field) {
    QPointer<QWidget> guard(field);
    QTimer::singleShot(0, field, [guard] {
        if (!canTakeFocus(guard)) return;
        guard->setFocus(Qt::TabFocusReason);
        QTimer::singleShot(0, guard, [guard] {
            if (!guard || !guard->isVisible()) return;
            if (QWidget* next = nextInTabOrder(guard, true)) next->setFocus(Qt::TabFocusReason);
        });
    });
}

void refocusField(QWidget* field) {
    QPointer<QWidget> guard(field);
    QTimer::singleShot(0, field, [guard] {
        if (canTakeFocus(guard)) guard->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace SearchableInvoiceFields

namespace {
// One chip: a check or plus icon and the option; an amber ring while it
// has the keyboard focus.
class ContactChip final : public QPushButton {
  public:
    ContactChip(const QString& text, QColor colour) : QPushButton(text), m_colour(colour) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(ElementStyle::font(11));
        setMaximumWidth(190);
    }
    bool selected = false;
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int width = 8 + 16 + 4 + metrics.horizontalAdvance(label()) + 10;
        return QSize(std::min(width, 190), 28);
    }

  protected:
    QString label() const { return AmountText::localizeDigits(text()); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
        const bool focused = hasFocus();
        QPen pen(focused ? QColor::fromRgba(ContactChoiceChips::kFocusRing)
                         : selected ? m_colour : ElementStyle::withAlpha(m_colour, 140));
        pen.setWidthF(focused ? 2.5 : 1);
        painter.setPen(pen);
        painter.setBrush(selected ? m_colour : ElementStyle::withAlpha(m_colour, 20));
        painter.drawRoundedRect(box, 14, 14);
        const QColor ink = selected ? QColor(Qt::white) : m_colour;
        const QRectF icon(box.right() - 22, box.top(), 16, box.height());
        ElementStyle::drawGlyph(painter, icon, selected ? 0xE5CA : 0xE145, 15, ink); // check, add
        painter.setPen(ink);
        painter.setFont(font());
        const QRectF textBox(box.left() + 8, box.top(), box.width() - 34, box.height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignRight,
                         QFontMetrics(font()).elidedText(label(), Qt::ElideRight, int(textBox.width())));
    }

  private:
    QColor m_colour;
};
} // namespace

ContactChoiceChips::ContactChoiceChips(QLineEdit* text, QStringList options, QColor colour,
                                       std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), m_text(text), m_options(std::move(options)), m_colour(colour),
      m_onChanged(std::move(onChanged)) {
    setLayoutDirection(Qt::RightToLeft);
    new WrapLayout(this, 4, 3);
    connect(text, &QLineEdit::textChanged, this, [this] { restyle(); });
    rebuild();
}

void ContactChoiceChips::setOptions(const QStringList& options) {
    if (options == m_options) return;
    m_options = options;
    rebuild();
}

void ContactChoiceChips::rebuild() {
    for (QAbstractButton* chip : m_chips) delete chip;
    m_chips.clear();
    if (m_options.size() >= 2) {
        for (const QString& option : m_options) {
            auto* chip = new ContactChip(option, m_colour);
            chip->setToolTip(option);
            connect(chip, &QPushButton::clicked, this, [this, option] { toggle(option); });
            layout()->addWidget(chip);
            m_chips << chip;
        }
    }
    // Showing a widget without a parent would open it as a window.
    if (m_chips.isEmpty()) hide();
    else if (isHidden() && parentWidget()) show();
    restyle();
}

void ContactChoiceChips::restyle() {
    const QStringList chosen =
        m_text ? SearchableInvoiceFields::splitContactSelection(m_text->text(), m_options) : QStringList();
    for (QAbstractButton* chip : m_chips) {
        auto* c = static_cast<ContactChip*>(chip);
        c->selected = chosen.contains(c->text());
        c->update();
    }
}

void ContactChoiceChips::toggle(const QString& option) {
    if (!m_text) return;
    QStringList chosen = SearchableInvoiceFields::splitContactSelection(m_text->text(), m_options);
    if (chosen.contains(option)) chosen.removeAll(option);
    else chosen << option;
    m_text->setText(chosen.join(QStringLiteral(" - ")));
    if (m_onChanged) m_onChanged();
}

#include "moc_SearchableInvoiceFields.cpp"
