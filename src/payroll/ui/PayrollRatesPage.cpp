#include "payroll/ui/PayrollRatesPage.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollUi.h"
#include "storage/Jalali.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/LeaveQuestion.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportSubhead.h"
#include "widgets/ReportUi.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {

constexpr char32_t kRatesWageIcon = 0xE227;      // attach_money
constexpr char32_t kRatesInsuranceIcon = 0xE32A; // verified_user
constexpr char32_t kRatesTaxIcon = 0xE8B0;       // account_balance_wallet-like table
constexpr char32_t kRatesOptionsIcon = 0xE429;   // tune
constexpr char32_t kRatesTickIcon = 0xE5CA;      // check
constexpr char32_t kRatesGuideIcon = 0xE8F4;     // visibility
constexpr char32_t kRatesPercentIcon = 0xEB58;   // percent

QString ratesPercent(double fraction) {
    return AmountText::percentShown(QString::number(fraction * 100, 'f', 1));
}

QString ratesYear(int year) {
    return PayrollUi::fa(QString::number(year));
}

void ratesToast(QWidget* context, GlassToastKind kind, const QString& caption, const QString& text) {
    GlassToast::showGlassToast(text, {.caption = caption, .context = context, .kind = kind});
}

// A card's body with a column layout.
QWidget* ratesBody(QVBoxLayout*& column) {
    auto* body = new QWidget;
    column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return body;
}

// Built outside the coroutines: gcc 12 mishandles braced lists inside them.
AppDialogShellOptions ratesEditorOptions(QWidget* cancel, QWidget* apply) {
    AppDialogShellOptions options;
    options.subtitle = QStringLiteral("سقف پله و نرخ مالیات آن");
    options.actions = QList<QWidget*>() << cancel << apply;
    options.maxWidth = 420;
    return options;
}

void ratesSuccessToast(QWidget* window, const QString& text) {
    GlassToast::showGlassToast(text, {.caption = QStringLiteral("ذخیره شد"), .context = window, .kind = GlassToastKind::success});
}

} // namespace

PayrollRatesPage::PayrollRatesPage(int year, QWidget* parent) : QWidget(parent), m_year(year) {
    setObjectName(QStringLiteral("PayrollRatesPage"));
    setLayoutDirection(Qt::RightToLeft);
    m_leave = new LeaveQuestion(this, PayrollUi::kPayrollAccent,
                                QStringLiteral("تغییرات این نرخ‌ها هنوز ذخیره نشده است. اگر بدون ذخیره خارج شوید، از "
                                               "دست می‌روند."));
    m_minimumWage = new AmountField({.label = QStringLiteral("حداقل حقوق ماهانه"),
                                     .helper = QStringLiteral("مبنای حق اولاد و سقف بیمه است"),
                                     .onChanged = [this](const QString&) { refreshGuidance(); }});
    m_minimumWage->setObjectName(QStringLiteral("rates-minimumWage"));
    m_housing = new AmountField({.label = QStringLiteral("حق مسکن ماهانه")});
    m_housing->setObjectName(QStringLiteral("rates-housing"));
    m_food = new AmountField({.label = QStringLiteral("بن کارگری ماهانه")});
    m_food->setObjectName(QStringLiteral("rates-food"));
    m_seniority = new AmountField({.label = QStringLiteral("پایه سنوات روزانه"),
                                   .helper = QStringLiteral("برای کارکنان با بیش از یک سال سابقه")});
    m_seniority->setObjectName(QStringLiteral("rates-seniority"));
    m_rounding = new AmountField(
        {.label = QStringLiteral("رند کردن مبالغ به"),
         .helper = QStringLiteral("۱ یعنی بدون رند کردن. برای رند به نزدیک‌ترین هزار، ۱۰۰۰ وارد کنید.")});
    m_rounding->setObjectName(QStringLiteral("rates-rounding"));
    // The fields live as long as the page; the cards that show them are rebuilt.
    m_fieldsKeeper = new QWidget(this);
    m_fieldsKeeper->hide();
    for (QWidget* field : {static_cast<QWidget*>(m_minimumWage), static_cast<QWidget*>(m_housing),
                           static_cast<QWidget*>(m_food), static_cast<QWidget*>(m_seniority),
                           static_cast<QWidget*>(m_rounding)})
        field->setParent(m_fieldsKeeper);
    buildFrame();
    _load();
}

void PayrollRatesPage::buildFrame() {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* save = ButtonBuilders::filledButton(QStringLiteral("ذخیره و تأیید"), PayrollUi::kPayrollAccent());
    save->setObjectName(QStringLiteral("payroll-rates-save"));
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    frame->addWidget(PayrollUi::appBar(this, QStringLiteral("نرخ‌های حقوق و دستمزد"), PayrollUi::kRatesIcon, {save}));
    PageKit::Column column = PageKit::centredColumn(1200);
    m_scroll = column.scroll;
    m_column = column.column;
    m_columnLayout = column.layout;
    frame->addWidget(m_scroll, 1);
    // The columns follow the viewport's own width: the page's resize comes
    // before the viewport's, and on first show the viewport has none yet.
    m_scroll->viewport()->installEventFilter(this);
}

void PayrollRatesPage::setYear(int year) {
    m_year = year;
    _load();
}

QList<int> PayrollRatesPage::offeredYears() const {
    const int current = Jalali::today().year;
    std::set<int, std::greater<>> years{current + 1, current, current - 1};
    if (m_rates.year >= 1) years.insert(int(m_rates.year));
    for (int year : PayrollService::yearsWithRates()) years.insert(year);
    return QList<int>(years.begin(), years.end());
}

void PayrollRatesPage::_load() {
    m_rates = PayrollService::ratesForYear(m_year);
    m_minimumWage->setValue(m_rates.minimumWage);
    m_housing->setValue(m_rates.housingAllowance);
    m_food->setValue(m_rates.foodAllowance);
    m_seniority->setValue(m_rates.seniorityDaily);
    m_rounding->setValue(m_rates.roundingUnit);
    if (m_rates.roundingUnit == 0) m_rounding->setText(QStringLiteral("0"));
    m_brackets.clear();
    std::vector<TaxBracket> loaded = m_rates.taxBrackets;
    if (loaded.empty()) loaded = {TaxBracket{0.0, 0}, TaxBracket{std::nullopt, 0.1}};
    for (const TaxBracket& bracket : loaded) m_brackets.push_back({m_nextBracketId++, bracket});
    m_shares[0] = m_rates.employeeInsuranceRate;
    m_shares[1] = m_rates.employerInsuranceRate;
    m_shares[2] = m_rates.unemploymentRate;
    m_ceilingMultiple = m_rates.insuranceCeilingMultiple;
    m_insuranceReducesTax = m_rates.insuranceReducesTaxBase;
    redraw();
    m_loaded = _current().toJson();
}

QStringList PayrollRatesPage::unsavedItems() const {
    if (_current().toJson() == m_loaded) return {};
    return {QStringLiteral("نرخ‌های حقوق سال ") + ratesYear(m_year)};
}

QCoro::Task<bool> PayrollRatesPage::saveUnsaved() {
    const QPointer<PayrollRatesPage> self(this);
    QCoro::Task<void> saving = _save();
    co_await std::move(saving);
    co_return !self || self->unsavedItems().isEmpty();
}

void PayrollRatesPage::closeEvent(QCloseEvent* event) {
    // The back button and Escape both come here through the navigator.
    m_leave->onClose(event);
}

std::vector<PayrollRatesPage::EditedBracket> PayrollRatesPage::_sortedBrackets() const {
    std::vector<EditedBracket> sorted = m_brackets;
    std::stable_sort(sorted.begin(), sorted.end(), [](const EditedBracket& a, const EditedBracket& b) {
        if (!a.bracket.upTo) return false;
        if (!b.bracket.upTo) return true;
        return *a.bracket.upTo < *b.bracket.upTo;
    });
    return sorted;
}

PayrollRates PayrollRatesPage::_current() const {
    PayrollRates rates = m_rates;
    rates.year = m_year;
    rates.minimumWage = m_minimumWage->value();
    rates.housingAllowance = m_housing->value();
    rates.foodAllowance = m_food->value();
    rates.seniorityDaily = m_seniority->value();
    rates.employeeInsuranceRate = m_shares[0];
    rates.employerInsuranceRate = m_shares[1];
    rates.unemploymentRate = m_shares[2];
    rates.insuranceCeilingMultiple = m_ceilingMultiple;
    rates.taxBrackets.clear();
    for (const EditedBracket& edited : _sortedBrackets()) rates.taxBrackets.push_back(edited.bracket);
    const double rounding = m_rounding->value();
    rates.roundingUnit = rounding > 0 ? rounding : 1;
    rates.insuranceReducesTaxBase = m_insuranceReducesTax;
    rates.confirmed = true;
    return rates;
}

void PayrollRatesPage::addBracket() {
    m_brackets.push_back({m_nextBracketId++, TaxBracket{0.0, 0.1}});
    redraw();
}

void PayrollRatesPage::removeBracket(int id) {
    std::erase_if(m_brackets, [id](const EditedBracket& e) { return e.id == id; });
    redraw();
}

void PayrollRatesPage::replaceBracket(int id, const TaxBracket& bracket) {
    auto found = std::find_if(m_brackets.begin(), m_brackets.end(), [id](const EditedBracket& e) { return e.id == id; });
    if (found != m_brackets.end()) found->bracket = bracket;
    else m_brackets.push_back({m_nextBracketId++, bracket});
    redraw();
}

void PayrollRatesPage::setShare(int which, double fraction) {
    m_shares[std::clamp(which, 0, 2)] = fraction;
    redraw();
}

void PayrollRatesPage::setCeilingMultiple(double multiple) {
    m_ceilingMultiple = multiple;
    redraw();
}

void PayrollRatesPage::redraw() {
    // The fields go back to the keeper before their cards are cleared away.
    for (QWidget* field : {static_cast<QWidget*>(m_minimumWage), static_cast<QWidget*>(m_housing),
                           static_cast<QWidget*>(m_food), static_cast<QWidget*>(m_seniority),
                           static_cast<QWidget*>(m_rounding)})
        field->setParent(m_fieldsKeeper);
    PageKit::clearLayout(m_columnLayout);
    m_phone = LedgerUi::isPhoneWidth(this);
    m_columnLayout->setContentsMargins(16, 16, 16, 16);
    m_columnLayout->setSpacing(14);
    m_columnLayout->addWidget(_yearBar());
    if (!m_rates.confirmed && m_rates.minimumWage > 0)
        m_columnLayout->addWidget(new RatesWarning(m_year, false, [] {}));
    m_cards[0] = _wageCard();
    m_cards[1] = _insuranceCard();
    m_cards[2] = _taxCard();
    m_cards[3] = _optionsCard();
    m_cardsHost = new QWidget;
    m_cardsHost->setObjectName(QStringLiteral("rates-cards"));
    m_columnLayout->addWidget(m_cardsHost);
    m_columnLayout->addStretch(1);
    placeCards();
}

void PayrollRatesPage::placeCards() {
    const int available = m_scroll->viewport()->width();
    const bool two = available >= kTwoColumnsFrom;
    m_twoColumns = two;
    QWidget* host = m_cardsHost;
    if (!host) return;
    delete host->layout();
    m_column->setMaximumWidth(two ? 1200 : 720);
    if (two) {
        auto* row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto* first = new QVBoxLayout;
        auto* second = new QVBoxLayout;
        first->addWidget(m_cards[0]);
        first->addWidget(m_cards[3]);
        first->addStretch(1);
        second->addWidget(m_cards[1]);
        second->addWidget(m_cards[2]);
        second->addStretch(1);
        row->addLayout(first, 1);
        row->addLayout(second, 1);
    } else {
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (QWidget* card : m_cards) column->addWidget(card);
    }
}

bool PayrollRatesPage::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // The brackets' rows are made for a phone's width or a wider one.
        if (LedgerUi::isPhoneWidth(this) != m_phone) redraw();
        else if ((m_scroll->viewport()->width() >= kTwoColumnsFrom) != m_twoColumns) placeCards();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* PayrollRatesPage::_yearBar() {
    auto* bar = new QWidget;
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(TextBuilders::text(QStringLiteral("سال مالی"), 14, QFont::Bold, 1));
    auto* pills = new QWidget;
    auto* wrap = new WrapLayout(pills, 8, 8);
    const std::vector<int> stored = PayrollService::yearsWithRates();
    QPointer<PayrollRatesPage> self(this);
    for (int year : offeredYears()) {
        auto* pill = new PayrollChip(ratesYear(year));
        pill->setObjectName(QStringLiteral("rates-year-%1").arg(year));
        pill->setChosen(year == m_year);
        pill->setMark(std::find(stored.begin(), stored.end(), year) != stored.end());
        connect(pill, &QAbstractButton::clicked, this, [self, year] {
            if (self) self->setYear(year);
        });
        wrap->addWidget(pill);
    }
    column->addWidget(pills);
    return bar;
}

QWidget* PayrollRatesPage::_wageCard() {
    QVBoxLayout* column = nullptr;
    QWidget* body = ratesBody(column);
    column->addWidget(m_minimumWage);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(m_housing, 1);
    pair->addWidget(m_food, 1);
    column->addLayout(pair);
    column->addWidget(m_seniority);
    for (QWidget* moved : {static_cast<QWidget*>(m_minimumWage), static_cast<QWidget*>(m_housing),
                           static_cast<QWidget*>(m_food), static_cast<QWidget*>(m_seniority)})
        moved->show();
    m_guidance = new QWidget;
    m_guidance->setObjectName(QStringLiteral("rates-guidance"));
    new QVBoxLayout(m_guidance);
    m_guidance->layout()->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_guidance);
    refreshGuidance();
    return new ReportCard(QStringLiteral("دستمزد و مزایا"),
                          QStringLiteral("مصوبه شورای عالی کار برای سال ") + ratesYear(m_year), kRatesWageIcon, body,
                          {}, PayrollUi::kPayrollAccent());
}

// The figures derived from the minimum wage, through the rates' own exact
// getters so that 30 gives 1, 3, 210 and 90 and never 209.99.
void PayrollRatesPage::refreshGuidance() {
    if (!m_guidance) return;
    PageKit::clearLayout(m_guidance->layout());
    const double wage = m_minimumWage->value();
    m_guidance->setVisible(wage > 0);
    if (wage <= 0) return;
    PayrollRates rates;
    rates.minimumWage = wage;
    rates.insuranceCeilingMultiple = m_ceilingMultiple;
    const Decimal wageDec = DecimalMath::decOf(wage);
    const QColor accent = PayrollUi::kPayrollAccent();
    auto line = [&](const QString& label, const Decimal& amount, const QString& detail) {
        auto* row = new ReportLine({.label = label,
                                    .value = PayrollUi::fa(AmountText::formatWhole(amount)),
                                    .colour = QColor(),
                                    .detail = detail});
        row->setObjectName(QStringLiteral("rates-guide-line"));
        m_guidance->layout()->addWidget(row);
    };
    m_guidance->layout()->addWidget(new ReportSubhead(QStringLiteral("آنچه از حداقل حقوق به دست می‌آید"), kRatesGuideIcon, accent));
    line(QStringLiteral("حداقل مزد روزانه"), DecimalMath::decDiv(wageDec, Decimal::fromInt(30)), QString());
    line(QStringLiteral("حق اولاد هر فرزند"), rates.childAllowanceDec(), QStringLiteral("سه روز حداقل مزد — ماده ۸۶"));
    line(QStringLiteral("سقف دستمزد مشمول بیمه"), rates.insuranceCeilingDec(), QString());
    line(QStringLiteral("سقف عیدی"), wageDec * Decimal::fromInt(3), QStringLiteral("سه برابر حداقل حقوق"));
}

QWidget* PayrollRatesPage::_percentRow(const QString& label, int which) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("rates-share-%1").arg(which));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    TextBlock* title = TextBuilders::text(label, 13, std::nullopt, 1);
    title->setMinimumWidth(110);
    line->addWidget(title);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("shareSlider"));
    slider->setRange(0, 80); // half a percentage point each
    const double percent = m_shares[which] * 100;
    slider->setValue(int(std::lround(std::clamp(percent, 0.0, 40.0) * 2)));
    slider->setToolTip(ratesPercent(m_shares[which]));
    line->addWidget(slider, 1);
    TextBlock* box = TextBuilders::text(ratesPercent(m_shares[which]), 13, QFont::Bold, 1);
    box->setObjectName(QStringLiteral("sharePercent"));
    box->setMinimumWidth(52);
    line->addWidget(box);
    QPointer<PayrollRatesPage> self(this);
    // The page redraws once the slider is let go, so the drag is not cut short.
    connect(slider, &QSlider::valueChanged, this, [this, which, box, slider](int value) {
        m_shares[which] = value / 200.0;
        box->setText(ratesPercent(m_shares[which]));
        slider->setToolTip(box->text());
        if (!slider->isSliderDown()) QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
    });
    connect(slider, &QSlider::sliderReleased, this, [self] {
        if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->redraw(); }, Qt::QueuedConnection);
    });
    return row;
}

QWidget* PayrollRatesPage::_insuranceCard() {
    QVBoxLayout* column = nullptr;
    QWidget* body = ratesBody(column);
    column->addWidget(_percentRow(QStringLiteral("سهم کارمند"), 0));
    column->addWidget(_percentRow(QStringLiteral("سهم کارفرما"), 1));
    column->addWidget(_percentRow(QStringLiteral("بیمه بیکاری (کارفرما)"), 2));
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    // Shares as exact decimals: 0.2 + 0.03 shows 23.0, not 22.999….
    const Decimal employer = DecimalMath::decOf(m_shares[1]) + DecimalMath::decOf(m_shares[2]);
    const Decimal all = employer + DecimalMath::decOf(m_shares[0]);
    auto* employerLine = new ReportLine({.label = QStringLiteral("جمع سهم کارفرما"),
                                         .value = ratesPercent(employer.toDouble()),
                                         .emphasised = true});
    employerLine->setObjectName(QStringLiteral("rates-employer-total"));
    column->addWidget(employerLine);
    auto* allLine = new ReportLine({.label = QStringLiteral("جمع پرداختی به تأمین اجتماعی"),
                                    .value = ratesPercent(all.toDouble()),
                                    .emphasised = true,
                                    .detail = QStringLiteral("سهم کارمند از حقوق کسر می‌شود، سهم کارفرما هزینه اضافی است")});
    allLine->setObjectName(QStringLiteral("rates-insurance-total"));
    column->addWidget(allLine);
    auto* ceilingRow = new QHBoxLayout;
    ceilingRow->setSpacing(10);
    ceilingRow->addWidget(TextBuilders::text(QStringLiteral("سقف دستمزد مشمول بیمه (برابر حداقل مزد روزانه)"), 13), 1);
    auto* multiples = new QComboBox;
    multiples->setObjectName(QStringLiteral("rates-multiple"));
    for (int m : {5, 6, 7, 8}) multiples->addItem(PayrollUi::fa(QString::number(m)) + QStringLiteral(" برابر"), m);
    const int index = multiples->findData(int(std::lround(m_ceilingMultiple)));
    if (index >= 0 && double(multiples->itemData(index).toInt()) == m_ceilingMultiple) multiples->setCurrentIndex(index);
    else {
        multiples->addItem(PayrollUi::fa(AmountText::formatNumber(m_ceilingMultiple)) + QStringLiteral(" برابر"),
                           m_ceilingMultiple);
        multiples->setCurrentIndex(multiples->count() - 1);
    }
    connect(multiples, &QComboBox::activated, this, [this, multiples](int i) {
        const double chosen = multiples->itemData(i).toDouble();
        QMetaObject::invokeMethod(this, [this, chosen] { setCeilingMultiple(chosen); }, Qt::QueuedConnection);
    });
    ceilingRow->addWidget(multiples);
    column->addLayout(ceilingRow);
    return new ReportCard(QStringLiteral("بیمه تأمین اجتماعی"), QStringLiteral("نرخ‌های قانون کار — معمولاً ثابت می‌مانند"),
                          kRatesInsuranceIcon, body, {}, PayrollUi::kPayrollAccent());
}

QWidget* PayrollRatesPage::_bracketRow(int step, const EditedBracket& edited, double lower, bool afterUnbounded) {
    const LedgerTones tones = PayrollUi::tones();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("rates-bracket"));
    row->setProperty("bracketId", edited.id);
    if (step % 2 == 0) {
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#rates-bracket { background: %1; border-radius: 8px; }")
                               .arg(ElementStyle::cssRgba(ElementStyle::withAlpha(tones.accent(), 18))));
    }
    // At a phone's width the edit and remove buttons take a line of their
    // own under the range, which keeps its room.
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(8, 6, 8, 6);
    rowColumn->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    rowColumn->addLayout(line);
    TextBlock* number = TextBuilders::text(PayrollUi::fa(AmountText::formatNumber(static_cast<long long>(step))), 13, QFont::Bold, 1);
    number->setFixedWidth(32);
    line->addWidget(number);
    QString range;
    // A bracket after an unbounded one is never reached: it has no lower bound to show.
    if (afterUnbounded) range = QStringLiteral("پس از پله بدون سقف — اعمال نمی‌شود");
    else if (edited.bracket.upTo)
        range = QStringLiteral("از ") + PayrollUi::money(lower) + QStringLiteral(" تا ") + PayrollUi::money(*edited.bracket.upTo);
    else range = QStringLiteral("از ") + PayrollUi::money(lower) + QStringLiteral(" به بالا");
    TextBlock* rangeText = TextBuilders::text(range, 13, std::nullopt, 2);
    rangeText->setObjectName(QStringLiteral("bracketRange"));
    line->addWidget(rangeText, 1);
    LedgerBadge* badge = edited.bracket.rate == 0
                             ? new LedgerBadge(QStringLiteral("معاف"), kRatesTickIcon, tones.inflow())
                             : new LedgerBadge(AmountText::percentShown(QString::number(std::lround(edited.bracket.rate * 100))),
                                               kRatesPercentIcon, PayrollUi::kPayrollAccent());
    badge->setObjectName(QStringLiteral("bracketRate"));
    line->addWidget(badge);
    auto* edit = ButtonBuilders::textButton(QStringLiteral("ویرایش"), PayrollUi::kPayrollAccent());
    edit->setObjectName(QStringLiteral("bracketEdit"));
    auto* remove = ButtonBuilders::textButton(QStringLiteral("حذف"), tones.danger());
    remove->setObjectName(QStringLiteral("bracketRemove"));
    const int id = edited.id;
    connect(edit, &QPushButton::clicked, this, [this, id] { _editBracket(id); });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { removeBracket(id); }, Qt::QueuedConnection);
    });
    QHBoxLayout* buttons = line;
    if (m_phone) {
        buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        rowColumn->addLayout(buttons);
    }
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    return row;
}

QWidget* PayrollRatesPage::_taxCard() {
    QVBoxLayout* column = nullptr;
    QWidget* body = ratesBody(column);
    column->addWidget(TextBuilders::mutedText(
        QStringLiteral("هر نرخ فقط روی بخشی از درآمد که در همان پله قرار می‌گیرد اعمال می‌شود. پله اول با نرخ صفر، همان "
                       "معافیت مالیاتی است."),
        12));
    auto* header = new QWidget;
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(8, 0, 8, 0);
    TextBlock* stepHead = TextBuilders::mutedText(QStringLiteral("پله"), 12, 1);
    stepHead->setFixedWidth(32);
    headerLine->addWidget(stepHead);
    headerLine->addWidget(TextBuilders::mutedText(QStringLiteral("بازه درآمد ماهانه"), 12, 1), 1);
    headerLine->addWidget(TextBuilders::mutedText(QStringLiteral("نرخ"), 12, 1));
    if (!m_phone) headerLine->addSpacing(110);
    column->addWidget(header);
    const std::vector<EditedBracket> sorted = _sortedBrackets();
    double lower = 0;
    bool unbounded = false;
    int step = 1;
    for (const EditedBracket& edited : sorted) {
        column->addWidget(_bracketRow(step++, edited, lower, unbounded));
        if (edited.bracket.upTo) lower = *edited.bracket.upTo;
        else unbounded = true;
    }
    if (!unbounded) {
        TextBlock* warning = TextBuilders::text(
            QStringLiteral("پله آخر سقف دارد. درآمد بالاتر از آن با نرخ همان پله محاسبه می‌شود."), 12);
        warning->setObjectName(QStringLiteral("rates-ceiling-warning"));
        warning->setColor(PayrollUi::tones().warning());
        column->addWidget(warning);
    }
    auto* add = ButtonBuilders::tonalButton(QStringLiteral("افزودن پله"), PayrollUi::kPayrollAccent());
    add->setObjectName(QStringLiteral("rates-add-bracket"));
    connect(add, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { addBracket(); }, Qt::QueuedConnection);
    });
    return new ReportCard(QStringLiteral("جدول مالیات حقوق (ماهانه)"), QStringLiteral("قانون بودجه سال ") + ratesYear(m_year),
                          kRatesTaxIcon, body, {add}, PayrollUi::kPayrollAccent());
}

QWidget* PayrollRatesPage::_optionsCard() {
    QVBoxLayout* column = nullptr;
    QWidget* body = ratesBody(column);
    auto* row = new QHBoxLayout;
    auto* words = new QVBoxLayout;
    words->addWidget(TextBuilders::text(QStringLiteral("کسر سهم بیمه کارمند از درآمد مشمول مالیات"), 13, QFont::Medium));
    words->addWidget(TextBuilders::mutedText(
        QStringLiteral("رویه رایج است؛ اگر حسابدار شما طور دیگری عمل می‌کند، خاموش کنید."), 11));
    row->addLayout(words, 1);
    auto* toggle = new SwitchToggle(m_insuranceReducesTax);
    toggle->setObjectName(QStringLiteral("rates-reduces-tax"));
    toggle->setAccent(PayrollUi::kPayrollAccent);
    connect(toggle, &SwitchToggle::flipped, this, [this, toggle](bool wanted) {
        m_insuranceReducesTax = wanted;
        toggle->setOn(wanted);
    });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(m_rounding);
    m_rounding->show();
    return new ReportCard(QStringLiteral("تنظیمات محاسبه"), QStringLiteral("رویه‌ای که حسابدار شما دنبال می‌کند"),
                          kRatesOptionsIcon, body, {}, PayrollUi::kPayrollAccent());
}

QCoro::Task<void> PayrollRatesPage::_editBracket(int id) {
    auto found = std::find_if(m_brackets.begin(), m_brackets.end(), [id](const EditedBracket& e) { return e.id == id; });
    if (found == m_brackets.end()) co_return;
    const TaxBracket original = found->bracket;
    // One unbounded bracket is enough: the tax stops at the first.
    const bool otherUnbounded = std::any_of(m_brackets.begin(), m_brackets.end(), [id](const EditedBracket& e) {
        return e.id != id && !e.bracket.upTo;
    });
    const QColor accent = PayrollUi::kPayrollAccent();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("bracketEditor"));
    auto* column = new QVBoxLayout(body);
    column->setSpacing(12);
    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(TextBuilders::text(QStringLiteral("آخرین پله (بدون سقف)"), 13), 1);
    auto* last = new SwitchToggle(!original.upTo);
    last->setObjectName(QStringLiteral("bracketLast"));
    last->setAccent(PayrollUi::kPayrollAccent);
    last->setEnabled(!otherUnbounded || !original.upTo);
    lastRow->addWidget(last);
    column->addLayout(lastRow);
    auto* ceiling = new AmountField({.label = QStringLiteral("سقف این پله")});
    ceiling->setObjectName(QStringLiteral("bracketCeiling"));
    if (original.upTo) ceiling->setValue(*original.upTo);
    ceiling->setVisible(original.upTo.has_value());
    column->addWidget(ceiling);
    connect(last, &SwitchToggle::flipped, body, [last, ceiling](bool wanted) {
        last->setOn(wanted);
        ceiling->setVisible(!wanted);
    });
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(TextBuilders::text(QStringLiteral("نرخ"), 13));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("bracketRateSlider"));
    slider->setRange(0, 60);
    slider->setValue(int(std::lround(std::clamp(original.rate * 100, 0.0, 60.0))));
    rateRow->addWidget(slider, 1);
    auto percentText = [](int value) { return AmountText::percentShown(QString::number(value)); };
    TextBlock* box = TextBuilders::text(percentText(slider->value()), 13, QFont::Bold, 1);
    box->setObjectName(QStringLiteral("bracketRatePercent"));
    box->setMinimumWidth(44);
    slider->setToolTip(box->text());
    rateRow->addWidget(box);
    connect(slider, &QSlider::valueChanged, body, [box, slider, percentText](int value) {
        box->setText(percentText(value));
        slider->setToolTip(box->text());
    });
    column->addLayout(rateRow);
    auto* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("bracketCancel"));
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    auto* apply = AppDialogShell::filledButton(QStringLiteral("ثبت"), accent);
    apply->setObjectName(QStringLiteral("bracketApply"));
    // Read before the dialog closes; the widgets are still alive then.
    auto read = std::make_shared<TaxBracket>();
    connect(apply, &QPushButton::clicked, body, [body, read, last, ceiling, slider] {
        if (last->isOn()) read->upTo.reset();
        else read->upTo = ceiling->value();
        read->rate = slider->value() / 100.0;
        AppDialog::close(body, QVariant(true));
    });
    QPointer<PayrollRatesPage> self(this);
    QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
        this, accent, PayrollUi::kEditIcon, QStringLiteral("پله مالیاتی"), body, ratesEditorOptions(cancel, apply));
    const std::optional<bool> applied = co_await std::move(shown);
    if (!self || !applied || !*applied) co_return;
    self->replaceBracket(id, *read);
}

QCoro::Task<void> PayrollRatesPage::_save() {
    if (m_saving) co_return;
    if (!(m_minimumWage->value() > 0)) {
        ratesToast(this, GlassToastKind::error, QStringLiteral("حداقل حقوق"),
                   QStringLiteral("بدون حداقل حقوق، حق اولاد و سقف بیمه قابل محاسبه نیست."));
        co_return;
    }
    m_saving = true;
    QPointer<PayrollRatesPage> self(this);
    const PayrollRates rates = _current();
    const WriteOutcome outcome = co_await PayrollService::savePayrollRates(rates);
    if (!self) co_return;
    m_saving = false;
    // Closed and praised only once the books hold the rates; otherwise the edits stay.
    if (!outcome.isDone()) {
        ratesToast(this, GlassToastKind::error, QStringLiteral("ذخیره نشد"),
                   outcome.reason.isEmpty() ? QStringLiteral("نرخ‌ها ذخیره نشد؛ دوباره تلاش کنید.") : outcome.reason);
        co_return;
    }
    m_loaded = rates.toJson();
    QWidget* window = this->window();
    const QString text = QStringLiteral("نرخ‌های سال ") + ratesYear(m_year) + QStringLiteral(" ثبت و تأیید شد.");
    PayrollUi::closePage(this);
    // Kept for the server: told where every kept change is.
    if (outcome.isStored()) ratesSuccessToast(window, text);
}

#include "moc_PayrollRatesPage.cpp"
