#include "vouchers/ui/TransfersList.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "vouchers/VoucherBooks.h"
#include "vouchers/VoucherRecords.h"
#include "vouchers/ui/NewTransfer.h"
#include "vouchers/ui/VouchersUi.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/SignedAmount.h"
#include "widgets/SortMenuButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kFilterKeys[] = {"All", "Check", "Transfer", "Cash", "POS"};

QString filterLabel(const QString& key) {
    if (key == QLatin1String("All")) return QStringLiteral("همه");
    if (key == QLatin1String("Check")) return QStringLiteral("چک‌ها");
    if (key == QLatin1String("Transfer")) return QStringLiteral("حواله‌ها");
    return Vouchers::kindName(key);
}

constexpr int kLongPressMs = 500;

} // namespace

_TypeFilterBar::_TypeFilterBar(const QString& current, const std::vector<_VoucherViewModel>& all, const QColor& tone,
                               std::function<void(QString)> onChange, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("typeFilter"));
    auto* wrap = new WrapLayout(this, 8, 8);
    for (const char* k : kFilterKeys) {
        const QString key = QString::fromLatin1(k);
        const QColor colour = key == QLatin1String("All") ? tone : VouchersUi::typeTone(key);
        const bool chosen = key == current;
        QPushButton* pill = chosen ? ButtonBuilders::tonalButton(QString(), colour)
                                   : ButtonBuilders::outlinedButton(QString(), VouchersUi::muted());
        pill->setText(filterLabel(key) + QStringLiteral("  ") + AmountText::formatNumber(_count(all, key)));
        pill->setIcon(ElementStyle::glyphIcon(key == QLatin1String("All") ? Glyphs::viewList : VouchersUi::typeIcon(key),
                                              chosen ? colour : VouchersUi::muted(), 18));
        pill->setObjectName(QStringLiteral("filter-") + key);
        pill->setCheckable(true);
        pill->setChecked(chosen);
        connect(pill, &QPushButton::clicked, this, [onChange, key] { onChange(key); });
        wrap->addWidget(pill);
    }
}

QPushButton* _TypeFilterBar::pill(const QString& key) const {
    return findChild<QPushButton*>(QStringLiteral("filter-") + key);
}

_VoucherCard::_VoucherCard(const _VoucherViewModel& v, bool selected, bool selecting, const QColor& tone, bool phone,
                           Actions actions, QWidget* parent)
    : QWidget(parent), m_voucher(v), m_selected(selected), m_tone(tone), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("card-") + v.voucherTag);
    const QString label = VoucherList::typeLabel(v.type);
    const QColor typeTone = VouchersUi::typeTone(v.type);
    const QString unit = Database::moneyUnitName(v.moneyUnit.isEmpty() ? QStringLiteral("IRT")
                                                                       : Database::normalizeMoneyUnit(v.moneyUnit));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    if (selecting) {
        auto* mark = new IconBox(selected ? Glyphs::checkCircle : Glyphs::check, selected ? tone : VouchersUi::muted(),
                                 {.box = phone ? 32.0 : 44.0, .glyphSize = 22, .tintAlpha = selected ? 60 : 20, .radius = 10});
        mark->setObjectName(QStringLiteral("mark"));
        row->addWidget(mark);
    } else {
        row->addWidget(new IconBox(VouchersUi::typeIcon(v.type), typeTone,
                                   {.box = phone ? 32.0 : 44.0, .glyphSize = 22, .tintAlpha = 36, .radius = 10}));
    }
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto* heading = new QHBoxLayout;
    TextBlock* name = v.personName.isEmpty() ? TextBuilders::mutedText(QStringLiteral("بدون طرف حساب"), 15, 1)
                                             : TextBuilders::text(v.personName, 15, QFont::Bold, 1);
    name->setObjectName(QStringLiteral("name"));
    heading->addWidget(name);
    heading->addWidget(new LedgerBadge(label, VouchersUi::typeIcon(v.type), typeTone));
    heading->addWidget(TextBuilders::mutedText(QStringLiteral("سند ") + AmountText::formatNumber(v.number), 12, 1));
    heading->addStretch(1);
    middle->addLayout(heading);
    QString account = v.accountName.isEmpty() ? v.bank : v.accountName;
    if (!account.isEmpty() && !v.fromBank.isEmpty()) account = v.fromBank + QStringLiteral(" ← ") + account;
    QStringList details{v.date};
    if (!account.isEmpty()) details << account;
    if (!v.id.isEmpty()) details << QStringLiteral("شماره ") + label + QLatin1Char(' ') + v.id;
    if (v.hasInvoice) details << VoucherList::invoiceLabel(v.invoiceTag, v.invoiceID);
    if (!v.note.isEmpty()) details << v.note;
    TextBlock* detail = TextBuilders::mutedText(details.join(QStringLiteral("   •   ")), 12, phone ? 3 : 1);
    detail->setObjectName(QStringLiteral("details"));
    middle->addWidget(detail);
    row->addLayout(middle, 1);
    auto* money = new QVBoxLayout;
    money->addWidget(TextBuilders::mutedText(QStringLiteral("مبلغ"), 11, 1));
    auto* figure = new SignedAmount(v.amount(), {.colour = tone});
    figure->setObjectName(QStringLiteral("amount"));
    money->addWidget(figure);
    money->addWidget(TextBuilders::mutedText(unit, 11, 1));
    row->addLayout(money);
    if (!selecting && !phone) {
        m_delete = new QPushButton;
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setToolTip(QStringLiteral("حذف رسید"));
        m_delete->setIcon(ElementStyle::glyphIcon(Glyphs::deleteIcon, VouchersUi::danger(), 20));
        m_delete->setFlat(true);
        connect(m_delete, &QPushButton::clicked, this, [this] {
            if (m_actions.remove) m_actions.remove();
        });
        row->addWidget(m_delete);
    }
    setMinimumHeight(72);
}

void _VoucherCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressedAt = 0;
    // A press held this long marks the card instead of opening it.
    QTimer::singleShot(kLongPressMs, this, [this] {
        if (m_pressedAt != 0) return;
        m_pressedAt = -1;
        longPress();
    });
}

void _VoucherCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_pressedAt != 0) return QWidget::mouseReleaseEvent(event);
    m_pressedAt = -1;
    tap();
}

void _VoucherCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor typeTone = VouchersUi::typeTone(m_voucher.type);
    painter.setBrush(ElementStyle::withAlpha(typeTone, 18));
    painter.setPen(QPen(m_selected ? m_tone : ElementStyle::withAlpha(typeTone, 90), m_selected ? 2.5 : 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 14, 14);
}

TransfersList::TransfersList(QString direction, QWidget* parent) : QWidget(parent), m_direction(std::move(direction)) {
    setObjectName(QStringLiteral("TransfersList"));
    setLayoutDirection(Qt::RightToLeft);
    confirmer = [this](QString title, QString message, QString confirmLabel) -> QCoro::Task<bool> {
        const bool yes = co_await AppDialog::showConfirmDialog(this, VouchersUi::directionTone(m_direction),
                                                               Glyphs::deleteIcon, title, message, confirmLabel,
                                                               {.danger = true});
        co_return yes;
    };
    const VouchersUi::ListFrame frame = VouchersUi::mountListFrame(
        this, QStringLiteral("جستجو در طرف حساب، بانک، شماره یا تاریخ..."), [this] { _openVoucherForm(); });
    m_bar = frame.bar;
    m_bar->setAutoFillBackground(true);
    m_barRow = frame.barRow;
    m_body = frame.body;
    m_search = frame.search;
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        redraw();
    });
    connect(&Database::transferCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == Vouchers::listKeyFor(m_direction)) redraw();
    });
    // On narrow windows the bar has no room for the new-voucher button.
    m_fab = VouchersUi::floatingButton(
        this, isReceipt() ? QStringLiteral("دریافت جدید") : QStringLiteral("پرداخت جدید"),
        VouchersUi::directionTone(m_direction));
    connect(m_fab, &QPushButton::clicked, this, [this] { _openVoucherForm(); });
    redraw();
}

void TransfersList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wasPhone = m_fab && !m_fab->isHidden();
    placeFab();
    if (m_fab && wasPhone != !m_fab->isHidden()) redraw();
}

void TransfersList::placeFab() {
    if (!m_fab) return;
    VouchersUi::placeFloating(m_fab, this,
                              LedgerUi::isPhoneWidth(this) && !m_selecting && !Vouchers::viewOf(m_direction).empty());
}

QString TransfersList::permission() const {
    return isReceipt() ? QStringLiteral("finance.receipt") : QStringLiteral("finance.payment");
}

std::vector<_VoucherViewModel> TransfersList::_allVouchers() const {
    return VoucherList::allVouchers(Vouchers::viewOf(m_direction));
}

std::vector<_VoucherViewModel> TransfersList::_filteredVouchers() const {
    return VoucherList::filtered(_allVouchers(), m_typeFilter, m_query, m_sortBy);
}

void TransfersList::setTypeFilter(const QString& key) {
    m_typeFilter = key;
    redraw();
}
void TransfersList::setQuery(const QString& query) {
    m_searching = true;
    m_search->setText(query); // redraws
}
void TransfersList::setSortBy(const QString& key) {
    m_sortBy = key;
    redraw();
}
void TransfersList::setSearching(bool on) {
    m_searching = on;
    if (!on) {
        const QSignalBlocker quiet(m_search);
        m_search->clear();
        m_query.clear();
    }
    redraw();
    if (on) m_search->setFocus();
}

QString TransfersList::title() const {
    if (m_selecting) return QString::number(m_selected.size()) + QStringLiteral(" مورد انتخاب شد");
    return isReceipt() ? QStringLiteral("دریافتی‌ها") : QStringLiteral("پرداختی‌ها");
}

QList<_VoucherCard*> TransfersList::cards() const { return m_cards; }
QList<LedgerStat*> TransfersList::stats() const { return m_stats; }

void TransfersList::drawBar() {
    // The search field outlives the bar's redraws.
    m_barRow->removeWidget(m_search);
    m_search->setParent(this);
    m_search->hide();
    PageKit::clearLayout(m_barRow);
    const QColor tone = VouchersUi::directionTone(m_direction);
    m_bar->setStyleSheet(QStringLiteral("#appBar { background: %1; }").arg(ElementStyle::hexWithAlpha(tone, 22)));
    if (m_selecting) {
        QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("لغو انتخاب"), tone);
        cancel->setObjectName(QStringLiteral("exitSelection"));
        connect(cancel, &QPushButton::clicked, this, [this] { _exitSelection(); });
        m_barRow->addWidget(cancel);
    } else {
        m_barRow->addWidget(new AppBackButton(tone, [this] {
            if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() == this) nav->pop();
        }));
    }
    m_barRow->addStretch(1);
    if (m_searching && !m_selecting) {
        m_barRow->addWidget(m_search, 4);
        m_search->show();
    } else {
        TextBlock* heading = TextBuilders::text(title(), 17, QFont::Bold, 1);
        heading->setObjectName(QStringLiteral("title"));
        heading->setColor(tone);
        m_barRow->addWidget(heading);
    }
    m_barRow->addStretch(1);
    if (m_selecting) {
        QPushButton* remove = ButtonBuilders::textButton(QStringLiteral("حذف انتخاب‌شده‌ها"), VouchersUi::danger());
        remove->setObjectName(QStringLiteral("deleteSelected"));
        connect(remove, &QPushButton::clicked, this, [this] { _deleteSelected(); });
        m_barRow->addWidget(remove);
        const auto shown = _filteredVouchers();
        bool all = !shown.empty();
        for (const auto& v : shown) all = all && m_selected.contains(v.voucherTag);
        QPushButton* toggle = ButtonBuilders::textButton(all ? QStringLiteral("لغو همه") : QStringLiteral("انتخاب همه"), tone);
        toggle->setObjectName(QStringLiteral("selectAll"));
        connect(toggle, &QPushButton::clicked, this, [this] { _selectAllToggle(); });
        m_barRow->addWidget(toggle);
        return;
    }
    if (m_searching) {
        QPushButton* close = ButtonBuilders::textButton(QStringLiteral("بستن"), tone);
        close->setObjectName(QStringLiteral("closeSearch"));
        connect(close, &QPushButton::clicked, this, [this] { setSearching(false); });
        m_barRow->addWidget(close);
        return;
    }
    QPushButton* search = ButtonBuilders::textButton(QString(), tone);
    search->setObjectName(QStringLiteral("openSearch"));
    search->setToolTip(QStringLiteral("جستجو"));
    search->setIcon(ElementStyle::glyphIcon(Glyphs::search, tone, 22));
    connect(search, &QPushButton::clicked, this, [this] { setSearching(true); });
    m_barRow->addWidget(search);
    m_barRow->addWidget(new _SortMenuButton(m_sortBy,
                                            {_SortMenuButton::_sortItem(QStringLiteral("date"), QStringLiteral("تاریخ"), Glyphs::calendarToday),
                                             _SortMenuButton::_sortItem(QStringLiteral("price"), QStringLiteral("مبلغ"), Glyphs::sell),
                                             _SortMenuButton::_sortItem(QStringLiteral("type"), QStringLiteral("نوع"), Glyphs::viewList)},
                                            tone, [this](QString key) { setSortBy(key); }));
    if (!LedgerUi::isPhoneWidth(this)) {
        QPushButton* add = ButtonBuilders::filledShortcutButton(
            isReceipt() ? QStringLiteral("دریافت جدید") : QStringLiteral("پرداخت جدید"), QStringLiteral("N"), tone);
        add->setObjectName(QStringLiteral("new"));
        connect(add, &QPushButton::clicked, this, [this] { _openVoucherForm(); });
        m_barRow->addWidget(add);
    }
}

QWidget* TransfersList::summary(const std::vector<_VoucherViewModel>& all) {
    const QColor tone = VouchersUi::directionTone(m_direction);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto* wrap = new WrapLayout(box, 10, 10);
    QString caption = isReceipt() ? QStringLiteral("جمع دریافتی") : QStringLiteral("جمع پرداختی");
    if (m_typeFilter != QLatin1String("All")) caption += QStringLiteral(" — ") + VoucherList::typeLabel(m_typeFilter);
    const char32_t icon = isReceipt() ? Glyphs::arrowDownward : Glyphs::arrowUpward;
    const auto totals = VoucherList::totalsFor(all, m_typeFilter);
    if (totals.empty()) m_stats << new LedgerStat(caption, QStringLiteral("۰"), QString(), icon, tone);
    for (const auto& [unit, total] : totals)
        m_stats << new LedgerStat(caption, VoucherList::roundedFigure(total), Database::moneyUnitName(unit), icon, tone);
    m_stats << new LedgerStat(QStringLiteral("تعداد رسید"), AmountText::formatNumber(VoucherList::count(all, m_typeFilter)),
                              QString(), Glyphs::checklist, VouchersUi::muted());
    for (LedgerStat* stat : std::as_const(m_stats)) wrap->addWidget(stat);
    return box;
}

void TransfersList::redraw() {
    const auto all = _allVouchers();
    // Marks of vouchers that left the list go with them.
    QSet<QString> live;
    for (const auto& v : all) live.insert(v.voucherTag);
    m_selected.intersect(live);
    if (m_selecting && m_selected.isEmpty() && all.empty()) m_selecting = false;
    drawBar();
    placeFab();
    PageKit::clearLayout(m_body);
    m_filterBar = nullptr;
    m_cards.clear();
    m_stats.clear();
    const QColor tone = VouchersUi::directionTone(m_direction);
    const bool rc = isReceipt();
    if (all.empty()) {
        m_body->addWidget(new EmptyStateCard(
            rc ? Glyphs::arrowDownward : Glyphs::arrowUpward,
            rc ? QStringLiteral("هنوز دریافتی ثبت نشده") : QStringLiteral("هنوز پرداختی ثبت نشده"),
            rc ? QStringLiteral("پول نقد، حواله، چک یا پوزی که از اشخاص می‌گیرید اینجا ثبت می‌شود و به موجودی بانک یا صندوق اضافه می‌شود.")
               : QStringLiteral("پول نقد، حواله، چک یا پوزی که به اشخاص می‌دهید اینجا ثبت می‌شود و از موجودی بانک یا صندوق کم می‌شود."),
            rc ? QStringLiteral("ثبت دریافتی") : QStringLiteral("ثبت پرداختی"), Glyphs::add, [this] { _openVoucherForm(); },
            tone));
        m_body->addStretch(1);
        return;
    }
    m_body->addWidget(summary(all));
    m_filterBar = new _TypeFilterBar(m_typeFilter, all, tone, [this](QString key) { setTypeFilter(key); });
    m_body->addWidget(m_filterBar);
    const auto shown = _filteredVouchers();
    if (shown.empty()) {
        TextBlock* none = TextBuilders::text(QStringLiteral("نتیجه‌ای یافت نشد"), 15, QFont::Bold, 1);
        none->setObjectName(QStringLiteral("noResult"));
        m_body->addWidget(none);
        m_body->addWidget(TextBuilders::mutedText(QStringLiteral("فیلتر یا جستجو را تغییر دهید"), 12, 1));
    }
    const bool phone = LedgerUi::isPhoneWidth(this);
    for (const _VoucherViewModel& v : shown) {
        const QString tag = v.voucherTag;
        _VoucherCard::Actions actions;
        actions.tap = [this, v] {
            if (m_selecting) _toggleSelect(v.voucherTag);
            else _openVoucherForm(v);
        };
        actions.longPress = [this, tag] {
            if (!m_selecting) m_selecting = true;
            _toggleSelect(tag);
        };
        actions.remove = [this, v] { _deleteVoucher(v); };
        m_cards << new _VoucherCard(v, m_selected.contains(tag), m_selecting, tone, phone, std::move(actions));
        m_body->addWidget(m_cards.back());
    }
    m_body->addStretch(1);
    // The last card scrolls clear of the floating new-voucher button.
    if (phone && m_fab) m_body->addSpacing(m_fab->sizeHint().height() + 24);
}

void TransfersList::_toggleSelect(const QString& voucherTag) {
    if (voucherTag.isEmpty()) return;
    if (m_selected.contains(voucherTag)) {
        m_selected.remove(voucherTag);
        if (m_selected.isEmpty()) m_selecting = false;
    } else {
        m_selected.insert(voucherTag);
        m_selecting = true;
    }
    // Redrawn after the card's own event is handled: the card goes.
    QTimer::singleShot(0, this, [this] { redraw(); });
}

void TransfersList::_exitSelection() {
    m_selected.clear();
    m_selecting = false;
    QTimer::singleShot(0, this, [this] { redraw(); });
}

void TransfersList::_selectAllToggle() {
    const auto shown = _filteredVouchers();
    bool all = !shown.empty();
    for (const auto& v : shown) all = all && m_selected.contains(v.voucherTag);
    if (all) {
        _exitSelection();
        return;
    }
    for (const auto& v : shown) m_selected.insert(v.voucherTag);
    m_selecting = true;
    QTimer::singleShot(0, this, [this] { redraw(); });
}

QCoro::Task<void> TransfersList::_deleteVoucher(_VoucherViewModel voucher, bool confirm) {
    QPointer<TransfersList> self(this);
    if (confirm) {
        QString message = QStringLiteral("رسید ") + VoucherList::typeLabel(voucher.type);
        if (!voucher.personName.isEmpty()) message += QStringLiteral(" «") + voucher.personName + QStringLiteral("»");
        message += QStringLiteral(" حذف شود؟ اگر به فاکتوری وصل باشد، از آن فاکتور هم برداشته می‌شود.");
        const bool yes = co_await confirmer(QStringLiteral("حذف رسید"), message, QStringLiteral("حذف"));
        if (!self || !yes) co_return;
    }
    if (!VouchersUi::allowed(permission())) {
        VouchersUi::toast(this, VouchersUi::deniedText(), true);
        co_return;
    }
    // By tag: the list may have been read again since the card was drawn.
    const Vouchers::Result result = co_await Vouchers::deleteVoucher(m_direction, voucher.voucherTag);
    if (!self) co_return;
    if (!result.ok) {
        VouchersUi::toast(this, result.message, true);
        co_return;
    }
    m_selected.remove(voucher.voucherTag);
    redraw();
    VouchersUi::toast(this, result.message.isEmpty() ? QStringLiteral("حذف شد") : result.message, false);
}

QCoro::Task<void> TransfersList::_deleteSelected() {
    QPointer<TransfersList> self(this);
    const QSet<QString> marked = m_selected;
    if (marked.isEmpty()) co_return;
    const bool yes = co_await confirmer(
        QStringLiteral("حذف رسیدها"),
        QString::number(marked.size()) +
            QStringLiteral(" رسید حذف شود؟ رسیدهای وصل به فاکتور از فاکتورشان هم برداشته می‌شوند."),
        QStringLiteral("حذف همه"));
    if (!self || !yes) co_return;
    // The marked vouchers in list order; each deletion finds its own by tag.
    std::vector<_VoucherViewModel> doomed;
    for (const auto& v : _allVouchers())
        if (marked.contains(v.voucherTag)) doomed.push_back(v);
    for (const _VoucherViewModel& v : doomed) {
        co_await _deleteVoucher(v, false);
        if (!self) co_return;
    }
    _exitSelection();
}

QCoro::Task<void> TransfersList::_openVoucherForm(std::optional<_VoucherViewModel> editData) {
    if (!VouchersUi::allowed(permission())) {
        VouchersUi::toast(this, VouchersUi::deniedText(), true);
        co_return;
    }
    auto* form = new NewTransfer(m_direction, std::move(editData));
    // The list shows what the form stored once the form is gone.
    connect(form, &QObject::destroyed, this, [this] { redraw(); });
    PageKit::openPage(this, form);
}

#include "moc_TransfersList.cpp"
