// The narrow invoice list's page: the cards drawn only when in view, the
// summary strip, the search field and the long press on a card.
#include "narrow/FactorListPhoneLayout.h"
#include "narrow/FactorListPhoneParts.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/MoneyUnits.h"
#include "narrow/PhoneElements.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"
#include "widgets/ThemeRules.h"

#include <QAbstractListModel>
#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// --- The cards -------------------------------------------------------------

class CardModel final : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    void setRecords(const PhoneRecordList& records) {
        beginResetModel();
        m_records = records;
        endResetModel();
    }
    const PhoneRecordList& records() const { return m_records; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_records.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole)
            return JsonFields::anyTextOf(m_records[std::size_t(index.row())], "BuyerName");
        return {};
    }

  private:
    PhoneRecordList m_records;
};

namespace {

// Draws a card only when the view asks for it: the cards in view.
class CardDelegate final : public QStyledItemDelegate {
  public:
    CardDelegate(FactorListPhoneLayout& layout, const CardModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_layout(layout), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kCardHeight + kCardGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        const QColor accent = m_layout._accent();
        const PhoneCardLines lines = FactorListPhoneLayout::_phoneCard(
            m_model.records()[std::size_t(index.row())], m_layout.host().phoneListTakesMoney());
        const QRect card = option.rect.adjusted(2, 0, -2, -kCardGap);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter->fillPath(path, theme.surface());
        if (option.state & QStyle::State_MouseOver) painter->fillPath(path, tint(accent, 14));
        painter->setPen(QPen(lineTone(), 1));
        painter->drawPath(path);

        // Read from the right: badge, name and date, then the amounts at the left end.
        const QRect inner = card.adjusted(12, 10, -12, -10);
        const QFont badgeFont = ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 14, 700);
        const int badgeSide =
            std::max(inner.height(), QFontMetrics(badgeFont).horizontalAdvance(lines.badge) + 16);
        const QRect badge(inner.right() - badgeSide + 1, inner.top(), badgeSide, inner.height());
        QPainterPath badgePath;
        badgePath.addRoundedRect(QRectF(badge), 10, 10);
        painter->fillPath(badgePath, tint(accent, 30));
        painter->setFont(badgeFont);
        painter->setPen(Database::textInk(accent));
        painter->drawText(badge, Qt::AlignCenter, lines.badge);

        const int free = inner.width() - badgeSide - 10;
        const int middleWidth = free * 3 / 5;
        const QRect middle(badge.left() - 10 - middleWidth, inner.top(), middleWidth, inner.height());
        const QRect end(inner.left(), inner.top(), free - middleWidth - 6, inner.height());
        painter->setLayoutDirection(Qt::RightToLeft);
        const QFont nameFont = ElementStyle::font(14, 600);
        painter->setFont(nameFont);
        painter->setPen(lines.nameMissing ? muted() : theme.text());
        const QRect nameBox = middle.adjusted(0, 0, 0, -middle.height() / 2);
        painter->drawText(nameBox, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(lines.name, Qt::ElideRight, nameBox.width()));
        painter->setFont(ElementStyle::font(11));
        painter->setPen(muted());
        painter->drawText(middle.adjusted(0, middle.height() / 2, 0, 0),
                          Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, AmountText::localizeDigits(lines.date));

        // Amount and unit, shrunk to fit the end part.
        const QRect amountBox = end.adjusted(0, 0, 0, -end.height() / 2);
        QFont amountFont = ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 15, 700);
        QFont unitFont = ElementStyle::font(11);
        const auto widthOf = [&] {
            return QFontMetrics(amountFont).horizontalAdvance(lines.amount) +
                   QFontMetrics(unitFont).horizontalAdvance(QLatin1Char(' ') + lines.unit);
        };
        while (widthOf() > amountBox.width() && amountFont.pixelSize() > 8) {
            amountFont.setPixelSize(amountFont.pixelSize() - 1);
            unitFont.setPixelSize(std::max(7, unitFont.pixelSize() - 1));
        }
        const int unitWidth = QFontMetrics(unitFont).horizontalAdvance(QLatin1Char(' ') + lines.unit);
        painter->setFont(unitFont);
        painter->setPen(muted());
        painter->drawText(QRect(amountBox.left(), amountBox.top(), unitWidth, amountBox.height()),
                          Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, lines.unit);
        painter->setFont(amountFont);
        painter->setPen(theme.text());
        painter->drawText(amountBox.adjusted(unitWidth, 0, 0, 0),
                          Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, lines.amount);
        if (!lines.payment.isEmpty()) {
            painter->setFont(ElementStyle::font(11, 600));
            painter->setPen(Database::textInk(FactorListPhoneLayout::toneColour(lines.paymentTone, accent)));
            painter->drawText(end.adjusted(0, end.height() / 2, 0, 0),
                              Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, lines.payment);
        }
        painter->restore();
    }

  private:
    FactorListPhoneLayout& m_layout;
    const CardModel& m_model;
};

} // namespace

// --- The list page ---------------------------------------------------------

PhoneListBody::PhoneListBody(FactorListPhoneLayout& layout) : m_layout(layout) {
    setObjectName(QStringLiteral("phoneListBody"));
    setLayoutDirection(Qt::RightToLeft);
    const QColor accent = layout._accent();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 10, 12, 0);
    m_column->setSpacing(10);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_search = viewerAllowed(new QLineEdit);
    m_search->setObjectName(QStringLiteral("phoneSearch"));
    m_search->setPlaceholderText(QStringLiteral("جستجو: نام، شماره، کالا"));
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("phoneSearchClear"));
    m_search->setMinimumHeight(42);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear();
        if (m_hostField) m_hostField->clear();
    });
    // The host's field holds the search: the narrow field writes into it.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_hostField) m_hostField->setText(text);
    });
    searchRow->addWidget(m_search, 1);

    m_filter = glyphTool(Glyphs::tune, accent, QStringLiteral("مرتب‌سازی و بازه زمانی"), 22);
    m_filter->setObjectName(QStringLiteral("phoneFilter"));
    m_filter->setAutoRaise(false);
    m_filter->setFixedSize(42, 42);
    connect(m_filter, &QToolButton::clicked, this, [this] { m_layout._showPhoneFilterSheet(); });
    auto* dot = new Dot(QColor::fromRgba(kNewButton), 9, m_filter);
    dot->setObjectName(QStringLiteral("phoneFilterDot"));
    dot->move(6, 6);
    dot->hide();
    searchRow->addWidget(m_filter);
    m_column->addLayout(searchRow);

    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("phoneSummary"));
    new QVBoxLayout(m_summary);
    m_column->addWidget(m_summary);

    m_stack = new QStackedWidget;
    m_cards = new QListView;
    m_cards->setObjectName(QStringLiteral("phoneCards"));
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_model = new CardModel(this);
    m_cards->setModel(m_model);
    m_cards->setItemDelegate(new CardDelegate(layout, *m_model, m_cards));
    m_cards->setUniformItemSizes(true);
    m_cards->setMouseTracking(true);
    m_cards->setSelectionMode(QAbstractItemView::NoSelection);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards->viewport()->installEventFilter(this);
    m_stack->addWidget(m_cards);
    m_emptyPage = new QWidget;
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    m_emptyIcon = new QLabel;
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("phoneEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_empty);
    empty->addStretch(2);
    m_stack->addWidget(m_emptyPage);
    m_column->addWidget(m_stack, 1);

    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (m_pressedRow < 0 || m_pressedRow >= int(m_records.size())) return;
        m_held = true;
        // Kept alive through the host's call, which may redraw this page.
        const PhoneRecordList keep = m_records;
        m_layout.host().phoneDeleteFactor(keep[std::size_t(m_pressedRow)]);
    });
    redraw();
}

void PhoneListBody::followHostField() {
    QLineEdit* field = m_layout.host().phoneSearchCtrl();
    if (field == m_hostField) return;
    if (m_hostField) disconnect(m_hostField, nullptr, this, nullptr);
    m_hostField = field;
    if (!field) return;
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_search->text() != text) m_search->setText(text);
    });
    if (m_search->text() != field->text()) m_search->setText(field->text());
}

void PhoneListBody::restyle() {
    const QColor accent = m_layout._accent();
    m_searchIcon->setIcon(ElementStyle::glyphIcon(Glyphs::search, accent));
    m_clear->setIcon(ElementStyle::glyphIcon(Glyphs::close, muted()));
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid transparent; border-radius: 12px;"
                       " padding: 0 6px; color: %3; } QLineEdit:focus { border: 1.4px solid %2; }")
            .arg(rgbaWholeAlpha(tint(accent, 22)), accent.name(), AppTheme::current().text().name()));
    m_filter->setIcon(ElementStyle::glyphIcon(Glyphs::tune, accent, 22));
    m_filter->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 12px; background: transparent; }")
            .arg(rgbaWholeAlpha(ElementStyle::withAlpha(accent, 140))));
    m_emptyIcon->setPixmap(ElementStyle::glyphIcon(kSearchOffGlyph, muted(), 48).pixmap(48, 48));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(muted().name()));
}

void PhoneListBody::redraw() {
    PhoneListHost& host = m_layout.host();
    restyle();
    followHostField();
    // The note, asked again each time.
    if (m_note) {
        m_note->hide();
        m_note->deleteLater();
    }
    m_note = host.phoneListNote();
    if (m_note) m_column->insertWidget(0, m_note);

    m_clear->setVisible(!host.phoneSearchQuery().isEmpty());
    m_filterDot = !host.phoneRangeIsAll() || !host.phoneSortIsDefault();
    m_filter->findChild<QWidget*>(QStringLiteral("phoneFilterDot"))->setVisible(m_filterDot);

    // Read once: the summary and the cards share it.
    m_records = host.phoneFilteredList();
    m_model->setRecords(m_records);
    buildSummary();
    if (m_records.empty()) {
        m_empty->setText(!host.phoneSearchQuery().isEmpty() || !host.phoneRangeIsAll()
                             ? QStringLiteral("نتیجه‌ای یافت نشد")
                             : QStringLiteral("هنوز فاکتوری ثبت نشده"));
        m_stack->setCurrentWidget(m_emptyPage);
    } else {
        m_stack->setCurrentWidget(m_cards);
    }
}

void PhoneListBody::buildSummary() {
    PhoneListHost& host = m_layout.host();
    const QColor accent = m_layout._accent();
    const PhoneSummary summary = FactorListPhoneLayout::_phoneSummaryStrip(
        m_records, host.phoneListReceiveSide(), host.phoneListTakesMoney());
    auto* column = static_cast<QVBoxLayout*>(m_summary->layout());
    PageKit::clearLayout(column);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    m_summary->setStyleSheet(
        QStringLiteral("#phoneSummary { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(rgbaWholeAlpha(tint(accent, 18)), rgbaWholeAlpha(tint(accent, 60))));
    auto* head = new QLabel(summary.head);
    head->setTextFormat(Qt::PlainText);
    head->setObjectName(QStringLiteral("summaryHead"));
    head->setFont(ElementStyle::font(12, 600));
    head->setStyleSheet(
        QStringLiteral("color: %1; border: none; background: transparent;").arg(accent.name()));
    column->addWidget(head);
    for (std::size_t r = 0; r < summary.rows.size(); ++r) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("summaryRow%1").arg(r));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (std::size_t f = 0; f < summary.rows[r].size(); ++f) {
            const PhoneFigure& figure = summary.rows[r][f];
            auto* cell = new QWidget;
            cell->setObjectName(QStringLiteral("summaryFigure%1_%2").arg(r).arg(f));
            auto* stack = new QVBoxLayout(cell);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            auto* caption = new QLabel(figure.caption);
            caption->setTextFormat(Qt::PlainText);
            caption->setObjectName(QStringLiteral("caption"));
            caption->setFont(ElementStyle::font(11));
            caption->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(muted().name()));
            auto* value = new FitText(figure.value,
                                      ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 14, 700),
                                      Database::textInk(FactorListPhoneLayout::toneColour(figure.tone, accent)));
            value->setObjectName(QStringLiteral("value"));
            stack->addWidget(caption);
            stack->addWidget(value);
            row->addWidget(cell, 1);
        }
        column->addWidget(line);
    }
}

QRect PhoneListBody::cardRect(int row) const {
    return m_cards->visualRect(m_model->index(row)).adjusted(2, 0, -2, -kCardGap);
}

bool PhoneListBody::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_cards->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const QModelIndex index = m_cards->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        m_pressedRow = index.isValid() ? index.row() : -1;
        m_held = false;
        if (m_pressedRow >= 0) m_hold->start();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_hold->stop();
        const QModelIndex index = m_cards->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A long press deletes; only a tap opens.
        if (!m_held && index.isValid() && index.row() == m_pressedRow &&
            m_pressedRow < int(m_records.size())) {
            const PhoneRecordList keep = m_records;
            const int row = m_pressedRow;
            m_pressedRow = -1;
            m_layout.host().phoneOpenFactor(keep[std::size_t(row)]);
            return false;
        }
        m_pressedRow = -1;
        m_held = false;
    }
    return QWidget::eventFilter(watched, event);
}
