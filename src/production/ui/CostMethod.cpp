#include "production/ui/CostMethod.h"

#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "core/Translations.h"
#include "core/Units.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/ExchangeRatesPage.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/GridSearchPicker.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/LeaveQuestion.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PriceInput.h"
#include "widgets/SaveActionButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"
#include "widgets/UnchangedSave.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr char32_t kCmeMethodIcon = 0xEA5F;  // calculate
constexpr char32_t kCmeAddIcon = 0xE145;     // add
constexpr char32_t kCmeRemoveIcon = 0xE15B;  // remove
constexpr char32_t kCmeEditIcon = 0xE3C9;    // edit
constexpr char32_t kCmeDeleteIcon = 0xE872;  // delete
constexpr char32_t kCmeShown = 0xE8F4;       // visibility
constexpr char32_t kCmeHidden = 0xE8F5;      // visibility_off
constexpr char32_t kCmeItemsIcon = 0xE896;   // list
constexpr char32_t kCmeTrendUp = 0xE8E5;     // trending_up
constexpr char32_t kCmeTrendDown = 0xE8E3;   // trending_down
constexpr char32_t kCmeExpandMore = 0xE5CF;  // expand_more

bool cmeDark() { return AppTheme::current().isDark(); }
QColor cmeMuted() { return AppTheme::current().onSurfaceVariant(); }
QString cmeShown(const QString& ascii) { return AmountText::localizeFigure(ascii); }

// A stored number as plain text; 0 when absent.
QString cmePlain(const Json& value) {
    if (!value.is_number()) return QStringLiteral("0");
    return QString::fromStdString(value.dump());
}

// A field with its caption above it; the caption may be left out.
QWidget* cmeLabelled(const QString& caption, QWidget* field, bool showCaption = true, const QString& name = {}) {
    return PageKit::labelled(caption, field,
                             {.captionSize = 11, .captionLines = 1, .spacing = 2, .name = name, .showCaption = showCaption});
}

QLineEdit* cmeField(const QString& name, const QString& text, int width) {
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    field->setFixedWidth(width);
    field->setLayoutDirection(Qt::RightToLeft);
    return field;
}

QAbstractButton* cmeRoundButton(char32_t glyph, const QString& tip, std::function<QColor()> colour, const char* name) {
    QAbstractButton* button = ButtonBuilders::iconButton(glyph, tip, std::move(colour));
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

QColor CostMethod::accent() { return QColor::fromRgba(cmeDark() ? 0xFFB0BEC5 : 0xFF455A64); }

QString CostMethod::currencyName(const QString& code) {
    const QString translated = TheTranslations::translate(code);
    // Codes outside the translation table still show a Persian name.
    return translated == code ? Database::moneyUnitName(code) : translated;
}

QString CostMethod::_priceText(double price) {
    if (price == 0 || !std::isfinite(price)) return QStringLiteral("0");
    if (std::fabs(price) < 1) return QString::fromStdString(DecimalMath::decOf(price).toString());
    return AmountText::formatNumber(price);
}

bool CostMethod::unsaved() const { return m_saveButton->isDirty(); }

QStringList CostMethod::unsavedItems() const {
    if (!unsaved()) return {};
    const QString name = m_model.name().simplified();
    return {name.isEmpty() ? QStringLiteral("قیمت تمام شده") : QStringLiteral("قیمت تمام شده ") + name};
}

QCoro::Task<bool> CostMethod::saveUnsaved() {
    QCoro::Task<bool> saving = save();
    const bool stored = co_await std::move(saving);
    co_return stored;
}

std::vector<QLineEdit*> CostMethod::RowFields::chain() const {
    std::vector<QLineEdit*> fields;
    for (QLineEdit* field : {component.data(), note.data(), quantity.data(), length.data(), width.data(),
                             height.data(), price.data()})
        if (field) fields.push_back(field);
    return fields;
}

CostMethod::CostMethod(bool edit, const Json& record, QWidget* parent)
    : QWidget(parent), m_edit(edit), m_model(edit ? CostMethodModel::opened(record) : CostMethodModel()) {
    setObjectName(QStringLiteral("CostMethod"));
    setLayoutDirection(Qt::RightToLeft);
    m_conversionOpen = edit && m_model.finalCurrency().has_value();
    if (edit)
        Database::logWhite(QStringLiteral("Cost method opened: ") + m_model.tag() + QStringLiteral(" rows ") +
                           QString::number(m_model.rows().size()));
    m_phone = LedgerUi::isPhoneWidth(this);
    m_leave = new LeaveQuestion(
        this, &CostMethod::accent,
        QStringLiteral("تغییرات این محاسبه هنوز ذخیره نشده است. اگر بدون ذخیره خارج شوید، از دست می‌روند."));
    connect(m_leave, &LeaveQuestion::settled, this, &CostMethod::leaveSettled);

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(accent(), 30)));
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 12, 8);
    buildBar(barLine);
    page->addWidget(bar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("rowsBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(12, 12, 12, 16);
    auto* column = new QWidget;
    column->setMaximumWidth(1400);
    m_list = new QVBoxLayout(column);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    centre->addStretch(0);
    centre->addWidget(column, 1, Qt::AlignTop);
    centre->addStretch(0);
    m_scroll->setWidget(holder);
    page->addWidget(m_scroll, 1);

    buildSummary();
    auto* summaryLine = new QHBoxLayout;
    summaryLine->setContentsMargins(12, 0, 12, 10);
    summaryLine->addWidget(m_summary, 1);
    page->addLayout(summaryLine);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onSave = [this] {
                                                     if (m_saveButton->isDirty()) save();
                                                 }},
                                       true));

    // Colours are taken when the parts are drawn.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this, bar] {
        bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(accent(), 30)));
        m_summary->setStyleSheet(QStringLiteral("#summary { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                     .arg(AppTheme::current().surface().name(QColor::HexArgb),
                                          ElementStyle::hexWithAlpha(accent(), 90)));
        rebuildRows();
    });
    connect(&Database::productCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key != QLatin1String("ProductsList")) return;
        const std::vector<Json> choices = componentChoices();
        for (RowFields& row : m_rows)
            if (row.picker) row.picker->setItems(choices);
        // A row's product deleted (or back): its mark and the totals' follow.
        if (m_model._goneRows() != m_gone) rebuildRows();
    });
    // A rate set on the exchange-rates page shows here at once.
    if (ExchangeRateController* rates = ExchangeRates::_rateCtrl())
        connect(rates, &ExchangeRateController::changed, this, [this] {
            if (m_conversionOpen) {
                refreshRates();
                refreshFinal();
            }
        });
    rebuildRows();
}

void CostMethod::buildBar(QHBoxLayout* bar) {
    bar->addWidget(new AppBackButton(accent(), [this] { requestLeave(); }));
    auto* title = new QPushButton;
    title->setObjectName(QStringLiteral("title"));
    title->setFlat(true);
    title->setCursor(Qt::PointingHandCursor);
    title->setFocusPolicy(Qt::NoFocus);
    auto* titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(6, 0, 6, 0);
    titleLine->setSpacing(6);
    titleLine->addWidget(new IconBox(kCmeMethodIcon, accent(), {.box = 24, .glyphSize = 22}));
    m_title = TextBuilders::text(m_model.name(), 17, QFont::Bold, 1);
    m_title->setObjectName(QStringLiteral("titleText"));
    m_title->setColor(accent());
    titleLine->addWidget(m_title, 1);
    titleLine->addWidget(new IconBox(kCmeEditIcon, cmeMuted(), {.box = 18, .glyphSize = 16}));
    title->setMinimumHeight(36);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(title, &QPushButton::clicked, this, [this] { _editNameDialog(); });
    bar->addWidget(title, 1);
    m_saveButton = new SaveActionButton(false, [this] {
        if (m_saveButton->isDirty()) save();
    });
    m_saveButton->setObjectName(QStringLiteral("save"));
    bar->addWidget(m_saveButton);
}

void CostMethod::buildSummary() {
    const LedgerTones tones = LedgerTones::of();
    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setMaximumWidth(1100);
    m_summary->setAttribute(Qt::WA_StyledBackground);
    m_summary->setStyleSheet(QStringLiteral("#summary { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                 .arg(AppTheme::current().surface().name(QColor::HexArgb),
                                      ElementStyle::hexWithAlpha(accent(), 90)));
    auto* column = new QVBoxLayout(m_summary);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    TextBlock* title = TextBuilders::text(QStringLiteral("قیمت تمام شده"), 15, QFont::Bold, 1);
    title->setColor(accent());
    head->addWidget(title);
    m_quantityBadge = new QWidget;
    new QHBoxLayout(m_quantityBadge);
    m_quantityBadge->layout()->setContentsMargins(0, 0, 0, 0);
    head->addWidget(m_quantityBadge);
    head->addStretch(1);
    auto* toggle = new QPushButton;
    toggle->setObjectName(QStringLiteral("convert"));
    toggle->setCheckable(true);
    toggle->setFocusPolicy(Qt::NoFocus);
    toggle->setCursor(Qt::PointingHandCursor);
    auto* toggleLine = new QHBoxLayout(toggle);
    toggleLine->setContentsMargins(10, 2, 10, 2);
    toggleLine->setSpacing(4);
    TextBlock* toggleText = TextBuilders::text(QStringLiteral("تبدیل"), 13, QFont::DemiBold, 1);
    toggleText->setColor(accent());
    toggleLine->addWidget(toggleText);
    auto* arrow = new IconBox(kCmeExpandMore, accent(), {.box = 18, .glyphSize = 18});
    arrow->setObjectName(QStringLiteral("arrow"));
    toggleLine->addWidget(arrow);
    toggle->setMinimumSize(toggleLine->sizeHint());
    toggle->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 12px; background: transparent; }"
                                         "QPushButton:checked { background: %2; }")
                              .arg(ElementStyle::hexWithAlpha(accent(), 120), ElementStyle::hexWithAlpha(accent(), 50)));
    toggle->setChecked(m_conversionOpen);
    connect(toggle, &QPushButton::clicked, this, [this] { setConversionOpen(!m_conversionOpen); });
    m_convertToggle = toggle;
    head->addWidget(toggle);
    column->addLayout(head);

    m_figures = new QWidget;
    m_figures->setObjectName(QStringLiteral("figures"));
    new WrapLayout(m_figures, 18, 8);
    m_figures->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_figures);

    auto* percentLine = new QHBoxLayout;
    percentLine->setSpacing(6);
    auto* trendHolder = new QWidget;
    new QHBoxLayout(trendHolder);
    trendHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_trend = trendHolder;
    percentLine->addWidget(trendHolder);
    percentLine->addWidget(TextBuilders::text(QStringLiteral("درصد کلی"), 13, QFont::Normal, 1));
    const double percent = m_model.adjustPercent();
    m_percent = cmeField(QStringLiteral("percent"), percent == 0 ? QString() : AmountText::formatNumber(percent), 90);
    m_percent->setPlaceholderText(QStringLiteral("۰"));
    m_percent->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9۰-۹٠-٩.\\-]*")), m_percent));
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setAdjustPercentText(text);
        markChanged();
    });
    percentLine->addWidget(m_percent);
    percentLine->addWidget(TextBuilders::mutedText(QStringLiteral("%"), 13, 1));
    percentLine->addStretch(1);
    column->addLayout(percentLine);
    (void)tones;

    m_conversion = new QWidget;
    m_conversion->setObjectName(QStringLiteral("conversion"));
    auto* conversion = new QVBoxLayout(m_conversion);
    conversion->setContentsMargins(0, 0, 0, 0);
    conversion->setSpacing(8);
    auto* chooseLine = new QHBoxLayout;
    chooseLine->addWidget(TextBuilders::text(QStringLiteral("تبدیل نهایی ارز (اختیاری)"), 13, QFont::DemiBold, 1));
    m_finalCurrency = new QComboBox;
    m_finalCurrency->setObjectName(QStringLiteral("finalCurrency"));
    m_finalCurrency->setFocusPolicy(Qt::ClickFocus);
    // The opened list is a window of its own: without this it takes the
    // program's left-to-right direction.
    m_finalCurrency->view()->setLayoutDirection(Qt::RightToLeft);
    m_finalCurrency->addItem(QStringLiteral("بدون تبدیل"), QString());
    for (const auto& [code, unit] : Database::theMoniesUnit().items())
        m_finalCurrency->addItem(currencyName(QString::fromStdString(code)), QString::fromStdString(code));
    if (m_model.finalCurrency())
        m_finalCurrency->setCurrentIndex(std::max(0, m_finalCurrency->findData(*m_model.finalCurrency())));
    connect(m_finalCurrency, &QComboBox::activated, this, [this](int index) {
        const QString code = m_finalCurrency->itemData(index).toString();
        m_model.setFinalCurrency(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        markChanged();
    });
    chooseLine->addWidget(m_finalCurrency, 1);
    conversion->addLayout(chooseLine);
    m_rates = new QWidget;
    m_rates->setObjectName(QStringLiteral("rates"));
    conversion->addWidget(m_rates);
    m_final = new QWidget;
    m_final->setObjectName(QStringLiteral("final"));
    new QVBoxLayout(m_final);
    m_final->layout()->setContentsMargins(0, 0, 0, 0);
    conversion->addWidget(m_final);
    m_conversion->setVisible(m_conversionOpen);
    column->addWidget(m_conversion);
}

void CostMethod::setConversionOpen(bool open) {
    m_conversionOpen = open;
    if (auto* toggle = qobject_cast<QPushButton*>(m_convertToggle)) toggle->setChecked(open);
    m_conversion->setVisible(open);
    refreshFigures();
}

std::vector<Json> CostMethod::componentChoices() const {
    const Json components = Database::productionComponentsFromProducts();
    return std::vector<Json>(components.begin(), components.end());
}

int CostMethod::rowOf(const QObject* field) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        for (QLineEdit* f : m_rows[i].chain())
            if (f == field) return int(i);
    return -1;
}

void CostMethod::rebuildRows() {
    PageKit::clearLayout(m_list);
    m_rows.clear();
    m_countBadge = nullptr;
    m_gone = m_model._goneRows();
    const Json& rows = m_model.rows();
    if (rows.empty()) {
        TextBlock* hint = TextBuilders::mutedText(
            QStringLiteral("می‌توانید قلم را از کالاهای ثبت‌شده انتخاب کنید تا قیمتش خودکار بیاید، یا نامش را دستی "
                           "بنویسید."),
            12);
        hint->setObjectName(QStringLiteral("emptyHint"));
        auto* empty = new EmptyStateCard(
            kCmeItemsIcon, QStringLiteral("اولین قلم را اضافه کنید"),
            QStringLiteral("هر قلم یکی از چیزهایی است که وارد ساخت این محصول می‌شود: ماده اولیه، بسته‌بندی، اجرت یا هر "
                           "هزینه دیگر. برای هر قلم مقدار و قیمت را وارد می‌کنید و جمع آن خودکار حساب می‌شود."),
            QStringLiteral("افزودن اولین قلم"), kCmeAddIcon, [this] { addRow(); }, accent(), hint);
        empty->setObjectName(QStringLiteral("emptyState"));
        m_list->addWidget(empty);
        refreshFigures();
        return;
    }
    // A widget, so that the next redraw takes it away whole.
    auto* headerBox = new QWidget;
    headerBox->setObjectName(QStringLiteral("rowsHeader"));
    auto* header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    TextBlock* items = TextBuilders::text(QStringLiteral("اقلام"), 15, QFont::Bold, 1);
    items->setColor(accent());
    header->addWidget(items);
    m_countBadge = new QWidget;
    new QHBoxLayout(m_countBadge);
    m_countBadge->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_countBadge);
    header->addStretch(1);
    if (!m_phone) {
        TextBlock* tabHint = TextBuilders::mutedText(QStringLiteral("Tab در آخرین قیمت، قلم تازه می‌سازد"), 11, 1);
        tabHint->setObjectName(QStringLiteral("tabHint"));
        header->addWidget(tabHint);
    }
    m_list->addWidget(headerBox);
    m_rows.resize(rows.size());
    for (int i = 0; i < int(rows.size()); ++i) m_list->addWidget(buildRow(i));
    QPushButton* add = ButtonBuilders::tonalButton(QStringLiteral("افزودن قلم"), accent());
    add->setObjectName(QStringLiteral("addRow"));
    add->setFocusPolicy(Qt::NoFocus);
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    m_list->addWidget(add, 0, Qt::AlignHCenter);
    m_list->addStretch(1);

    // Row after row, each row's fields in reading order.
    QLineEdit* previous = nullptr;
    for (const RowFields& row : m_rows)
        for (QLineEdit* field : row.chain()) {
            if (previous) QWidget::setTabOrder(previous, field);
            previous = field;
        }
    refreshFigures();
}

QWidget* CostMethod::buildRow(int index) {
    const Json& row = m_model.rows()[std::size_t(index)];
    RowFields& fields = m_rows[std::size_t(index)];
    const LedgerTones tones = LedgerTones::of();
    const bool enabled = JsonFields::field(row, "Enable") == true;
    const bool hasProduct = !JsonFields::anyTextOf(row, "Currency").isEmpty();
    const QString sign = JsonFields::anyTextOf(row, "Sign");

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("row-%1").arg(index));
    card->setAttribute(Qt::WA_StyledBackground);
    const QColor border = enabled ? ElementStyle::hexWithAlpha(accent(), 70) : tones.warning();
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(card->objectName(), ElementStyle::hexWithAlpha(accent(), 12),
                                 border.name(QColor::HexArgb)));
    if (!enabled) {
        auto* faded = new QGraphicsOpacityEffect(card);
        faded->setOpacity(0.45);
        card->setGraphicsEffect(faded);
    }
    card->setProperty("enabledRow", enabled);
    const bool gone = std::find(m_gone.begin(), m_gone.end(), std::size_t(index)) != m_gone.end();
    card->setProperty("gone", gone);
    // Wide, the parts stand on one line that scrolls sideways beside the
    // total and the buttons; at phone width they wrap over the card's width,
    // the total and the buttons on a line of their own below them.
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(10, 8, 10, 8);
    cardColumn->setSpacing(m_phone ? 6 : 4);
    auto* outer = new QHBoxLayout;
    outer->setSpacing(8);
    auto* parts = new QWidget;
    QHBoxLayout* oneLine = nullptr;
    QLayout* line = nullptr;
    if (m_phone) {
        cardColumn->addWidget(parts);
        cardColumn->addLayout(outer);
        line = new WrapLayout(parts, 8, 6);
    } else {
        cardColumn->addLayout(outer);
        oneLine = new QHBoxLayout(parts);
        oneLine->setSpacing(8);
        line = oneLine;
    }
    if (gone) {
        // Its product was deleted: a run refuses the row, whatever it costs here.
        card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                                .arg(card->objectName(), ElementStyle::hexWithAlpha(tones.outflow(), 18),
                                     tones.outflow().name(QColor::HexArgb)));
        auto* mark = new QHBoxLayout;
        mark->setSpacing(4);
        mark->addWidget(new IconBox(Glyphs::warning, tones.outflow(), {.box = 16, .glyphSize = 15}));
        TextBlock* text = TextBuilders::text(CostMethodModel::goneRowText(), 12, QFont::DemiBold);
        text->setObjectName(QStringLiteral("goneMark"));
        text->setColor(tones.outflow());
        mark->addWidget(text, 1);
        cardColumn->addLayout(mark);
    }

    line->setContentsMargins(0, 0, 0, 0);
    const auto centred = [oneLine, line](QWidget* widget) {
        if (oneLine) oneLine->addWidget(widget, 0, Qt::AlignVCenter);
        else line->addWidget(widget);
    };

    TextBlock* position = TextBuilders::text(cmeShown(QString::number(index + 1)), 14, QFont::Bold, 1);
    position->setObjectName(QStringLiteral("position"));
    position->setColor(accent());
    centred(position);

    // The component: a search over the products, the picked one's name.
    fields.component = cmeField(QStringLiteral("component"), JsonFields::anyTextOf(row, "Name"), 170);
    fields.component->setPlaceholderText(QStringLiteral("انتخاب قطعه/خدمات"));
    GridSearchPicker::Options options;
    options.items = componentChoices();
    options.labelOf = [](const Json& c) { return JsonFields::anyTextOf(c, "Name"); };
    options.searchTextOf = [](const Json& c) { return JsonFields::anyTextOf(c, "Name"); };
    options.accent = accent();
    const QString rowTag = JsonFields::anyTextOf(row, "Tag");
    options.onSelected = [this, rowTag](const std::optional<Json>& chosen) {
        int at = -1;
        for (std::size_t i = 0; i < m_model.rows().size(); ++i)
            if (JsonFields::anyTextOf(m_model.rows()[i], "Tag") == rowTag) at = int(i);
        if (at < 0) return;
        if (chosen) {
            pickComponent(at, *chosen);
            return;
        }
        // Text that names no product leaves the row as it was.
        if (QLineEdit* field = m_rows[std::size_t(at)].component)
            field->setText(JsonFields::anyTextOf(m_model.rows()[std::size_t(at)], "Name"));
        if (QLineEdit* note = m_rows[std::size_t(at)].note) note->setFocus(Qt::TabFocusReason);
    };
    fields.picker = new GridSearchPicker(fields.component, std::move(options));
    line->addWidget(cmeLabelled(QStringLiteral("انتخاب قطعه/خدمات"), fields.component, hasProduct));
    connect(fields.component.data(), &QLineEdit::editingFinished, this, [this, rowTag, picker = fields.picker] {
        if (picker->isOpen()) return;
        for (std::size_t i = 0; i < m_model.rows().size(); ++i)
            if (JsonFields::anyTextOf(m_model.rows()[i], "Tag") == rowTag && m_rows.size() > i && m_rows[i].component)
                m_rows[i].component->setText(JsonFields::anyTextOf(m_model.rows()[i], "Name"));
    });

    fields.note = cmeField(QStringLiteral("note"), JsonFields::anyTextOf(row, "Note"), 130);
    connect(fields.note.data(), &QLineEdit::textEdited, this, [this, index](const QString& text) {
        m_model.setNote(std::size_t(index), text);
        markChanged();
    });
    line->addWidget(cmeLabelled(QStringLiteral("قطعه/یادداشت"), fields.note));

    auto* quantityBox = new QWidget;
    auto* quantityLine = new QHBoxLayout(quantityBox);
    quantityLine->setContentsMargins(0, 0, 0, 0);
    quantityLine->setSpacing(2);
    QAbstractButton* minus = cmeRoundButton(kCmeRemoveIcon, QStringLiteral("کم کردن"), [] { return accent(); }, "minus");
    fields.quantity = cmeField(QStringLiteral("quantity"), cmePlain(JsonFields::field(row, "Quantity")), 64);
    fields.quantity->setPlaceholderText(QStringLiteral("۰"));
    QAbstractButton* plus = cmeRoundButton(kCmeAddIcon, QStringLiteral("افزودن"), [] { return accent(); }, "plus");
    quantityLine->addWidget(plus);
    quantityLine->addWidget(fields.quantity);
    quantityLine->addWidget(minus);
    const auto syncQuantity = [this, index] {
        if (QLineEdit* field = m_rows[std::size_t(index)].quantity)
            field->setText(cmePlain(JsonFields::field(m_model.rows()[std::size_t(index)], "Quantity")));
        markChanged();
    };
    connect(plus, &QAbstractButton::clicked, this, [this, index, syncQuantity] {
        m_model.increaseQuantity(std::size_t(index));
        syncQuantity();
    });
    connect(minus, &QAbstractButton::clicked, this, [this, index, syncQuantity] {
        m_model.decreaseQuantity(std::size_t(index));
        syncQuantity();
    });
    connect(fields.quantity.data(), &QLineEdit::textEdited, this, [this, index](const QString& text) {
        m_model.setQuantityText(std::size_t(index), text);
        markChanged();
    });
    line->addWidget(cmeLabelled(QStringLiteral("تعداد"), quantityBox));

    if (hasProduct) {
        auto* unit = new QComboBox;
        unit->setObjectName(QStringLiteral("unit"));
        unit->setFocusPolicy(Qt::ClickFocus);
        const Json& units = JsonFields::field(row, "Units");
        if (units.is_array())
            for (const Json& u : units) unit->addItem(u.is_string() ? QString::fromStdString(u.get<std::string>()) : QString());
        unit->setCurrentIndex(unit->findText(JsonFields::anyTextOf(row, "Unit")));
        connect(unit, &QComboBox::activated, this, [this, index, unit](int chosen) {
            m_model.changeUnit(std::size_t(index), unit->itemText(chosen));
            markChanged();
            QTimer::singleShot(0, this, [this] { rebuildRows(); });
        });
        line->addWidget(cmeLabelled(QStringLiteral("واحد"), unit));
    }

    const int dimensions = sign == QLatin1String("m") || sign == QLatin1String("cm")       ? 1
                           : sign == QLatin1String("m^2") || sign == QLatin1String("cm^2") ? 2
                           : sign == QLatin1String("m^3") || sign == QLatin1String("cm^3") ? 3
                                                                                           : 0;
    struct Dimension {
        const char* key;
        const char* name;
        QString caption;
        QPointer<QLineEdit>* slot;
    };
    const Dimension all[] = {{"Length", "length", QStringLiteral("طول"), &fields.length},
                             {"Width", "width", QStringLiteral("عرض"), &fields.width},
                             {"Height", "height", QStringLiteral("ارتفاع"), &fields.height}};
    for (int d = 0; d < dimensions; ++d) {
        const Dimension& dim = all[d];
        QLineEdit* field = cmeField(QString::fromLatin1(dim.name), cmePlain(JsonFields::field(row, dim.key)), 76);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        *dim.slot = field;
        const char* key = dim.key;
        connect(field, &QLineEdit::textEdited, this, [this, index, key](const QString& text) {
            m_model.setDimensionText(std::size_t(index), key, text);
            markChanged();
        });
        line->addWidget(cmeLabelled(dim.caption, field));
    }

    if (hasProduct) {
        fields.price = cmeField(QStringLiteral("price"),
                                _priceText(Database::quantityDec(JsonFields::field(row, "Price")).toDouble()), 120);
        fields.price->setValidator(priceInputFormatters());
        connect(fields.price.data(), &QLineEdit::textEdited, this, [this, index](const QString& text) {
            m_model.setPriceText(std::size_t(index), text);
            markChanged();
        });
        line->addWidget(cmeLabelled(QStringLiteral("قیمت تک"), fields.price));

        auto* chip = new QPushButton;
        chip->setObjectName(QStringLiteral("currency"));
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setCursor(Qt::PointingHandCursor);
        auto* chipColumn = new QVBoxLayout(chip);
        chipColumn->setContentsMargins(10, 2, 10, 2);
        chipColumn->setSpacing(0);
        chipColumn->addWidget(TextBuilders::mutedText(QStringLiteral("واحد پول"), 10, 1));
        TextBlock* chipName = TextBuilders::text(currencyName(JsonFields::anyTextOf(row, "Currency")), 12, QFont::Bold, 1);
        chipName->setObjectName(QStringLiteral("currencyName"));
        chipColumn->addWidget(chipName);
        chip->setMinimumSize(chipColumn->sizeHint());
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; background: %2; }")
                                .arg(ElementStyle::hexWithAlpha(accent(), 110), ElementStyle::hexWithAlpha(accent(), 22)));
        connect(chip, &QPushButton::clicked, this, [this, index] { _editCurrencyDialog(index); });
        centred(chip);
    }
    if (m_phone) return finishRow(card, outer, fields, enabled, index);
    oneLine->addStretch(1);

    fields.scroll = new QScrollArea;
    fields.scroll->setObjectName(QStringLiteral("rowParts"));
    fields.scroll->setFrameShape(QFrame::NoFrame);
    fields.scroll->setFocusPolicy(Qt::NoFocus);
    fields.scroll->setWidgetResizable(true);
    fields.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fields.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fields.scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    fields.scroll->setWidget(parts);
    fields.scroll->setMinimumHeight(parts->sizeHint().height() + fields.scroll->horizontalScrollBar()->sizeHint().height());
    outer->addWidget(fields.scroll, 1);
    return finishRow(card, outer, fields, enabled, index);
}

QFrame* CostMethod::finishRow(QFrame* card, QHBoxLayout* outer, RowFields& fields, bool enabled, int index) {
    // The total and the two buttons stay in view.
    auto* totalBox = new QWidget;
    totalBox->setMinimumWidth(96);
    auto* totalColumn = new QVBoxLayout(totalBox);
    totalColumn->setContentsMargins(0, 0, 0, 0);
    totalColumn->setSpacing(0);
    totalColumn->addWidget(TextBuilders::mutedText(QStringLiteral("قیمت کل"), 11, 1));
    fields.total = TextBuilders::text(QString(), 14, QFont::Bold, 1);
    fields.total->setObjectName(QStringLiteral("total"));
    totalColumn->addWidget(fields.total);
    outer->addWidget(totalBox, m_phone ? 1 : 0, Qt::AlignVCenter);
    QAbstractButton* eye = cmeRoundButton(
        enabled ? kCmeShown : kCmeHidden, enabled ? QStringLiteral("غیر فعال") : QStringLiteral("فعال"),
        [enabled] { return enabled ? accent() : LedgerTones::of().warning(); }, "enable");
    connect(eye, &QAbstractButton::clicked, this, [this, index] {
        m_model._toggleEnable(std::size_t(index));
        markChanged();
        QTimer::singleShot(0, this, [this] { rebuildRows(); });
    });
    outer->addWidget(eye, 0, Qt::AlignVCenter);
    QAbstractButton* bin =
        cmeRoundButton(kCmeDeleteIcon, QStringLiteral("حذف"), [] { return LedgerTones::of().outflow(); }, "deleteRow");
    connect(bin, &QAbstractButton::clicked, this, [this, index] {
        m_model._deleteRow(std::size_t(index));
        markChanged();
        QTimer::singleShot(0, this, [this] { rebuildRows(); });
    });
    outer->addWidget(bin, 0, Qt::AlignVCenter);

    for (QLineEdit* field : fields.chain()) field->installEventFilter(this);
    return card;
}

void CostMethod::pickComponent(int row, const Json& component) {
    m_model.takeProduct(std::size_t(row), component);
    markChanged();
    // The picker is still handling its key; the row is drawn again after it.
    QTimer::singleShot(0, this, [this, row] {
        rebuildRows();
        focusLater(row, "note");
    });
}

void CostMethod::focusLater(int row, const char* field) {
    const QString name = QString::fromLatin1(field);
    QTimer::singleShot(0, this, [this, row, name] {
        if (row < 0 || row >= int(m_rows.size())) return;
        for (QLineEdit* f : m_rows[std::size_t(row)].chain())
            if (f->objectName() == name) {
                f->setFocus(Qt::TabFocusReason);
                if (QScrollArea* scroll = m_rows[std::size_t(row)].scroll) scroll->ensureWidgetVisible(f);
                m_scroll->ensureWidgetVisible(f);
                return;
            }
    });
}

void CostMethod::addRow() {
    m_model._addItem();
    markChanged();
    rebuildRows();
    focusLater(int(m_rows.size()) - 1, "component");
}

void CostMethod::markChanged() {
    if (m_model.unsaved()) m_saveButton->setDirty(true);
    refreshFigures();
}

void CostMethod::refreshFigures() {
    const Json& rows = m_model.rows();
    int enabled = 0;
    Decimal quantities;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool on = JsonFields::field(rows[i], "Enable") == true;
        if (on) {
            ++enabled;
            quantities = quantities + Database::quantityDec(JsonFields::field(rows[i], "Quantity"));
        }
        if (i < m_rows.size() && m_rows[i].total)
            m_rows[i].total->setText(cmeShown(AmountText::formatNumber(JsonFields::field(rows[i], "Total"))));
    }
    // A badge shows its text as made; a new one for each change.
    const auto badge = [](QWidget* holder, const QString& text, char32_t icon, const char* name) {
        PageKit::clearLayout(holder->layout());
        auto* shown = new LedgerBadge(text, icon, accent());
        shown->setObjectName(QString::fromLatin1(name));
        holder->layout()->addWidget(shown);
    };
    if (m_countBadge)
        badge(m_countBadge,
              cmeShown(AmountText::formatNumber(enabled) + QStringLiteral(" فعال از ") +
                       AmountText::formatNumber(int(rows.size()))),
              kCmeItemsIcon, "countBadge");

    const CurrencyTotals adjusted = m_model._adjustedTotals();
    m_summary->setVisible(!adjusted.empty());
    badge(m_quantityBadge, QStringLiteral("تعداد: ") + cmeShown(AmountText::formatNumber(quantities.toDouble())),
          kCmeItemsIcon, "quantityBadge");

    // One figure per currency: the digits, the name and the words, and what
    // it counts of deleted products.
    const std::vector<std::size_t> gone = m_model._goneRows();
    const auto figure = [&rows, &gone](double value, const QString& code, int size) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("figure-") + code);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        TextBlock* digits = TextBuilders::text(cmeShown(AmountText::formatNumber(value)), size, QFont::Bold, 1);
        digits->setObjectName(QStringLiteral("amount"));
        digits->setTextFont(AccountsUi::figureFont(size));
        digits->setLayoutDirection(Qt::LeftToRight);
        digits->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        line->addWidget(digits);
        TextBlock* name = TextBuilders::mutedText(currencyName(code), 12, 1);
        name->setObjectName(QStringLiteral("currency"));
        line->addWidget(name, 0, Qt::AlignBottom);
        line->addStretch(1);
        column->addLayout(line);
        TextBlock* words = TextBuilders::mutedText(_numberInWords(value, code), 11);
        words->setObjectName(QStringLiteral("words"));
        column->addWidget(words);
        const QStringList names = CostMethodModel::goneNames(rows, gone, code);
        box->setProperty("whole", names.isEmpty());
        if (!names.isEmpty()) {
            TextBlock* mark = TextBuilders::text(CostMethodModel::goneTotalText(names), 11, QFont::DemiBold);
            mark->setObjectName(QStringLiteral("gone"));
            mark->setColor(LedgerTones::of().outflow());
            column->addWidget(mark);
        }
        return box;
    };
    PageKit::clearLayout(m_figures->layout());
    for (const auto& [code, value] : adjusted) m_figures->layout()->addWidget(figure(value, code, 22));

    // The percent's direction.
    const LedgerTones tones = LedgerTones::of();
    const double percent = m_model.adjustPercent();
    const QColor tone = percent > 0 ? tones.inflow() : percent < 0 ? tones.outflow() : cmeMuted();
    PageKit::clearLayout(m_trend->layout());
    auto* trend = new IconBox(percent < 0 ? kCmeTrendDown : kCmeTrendUp, tone, {.box = 22, .glyphSize = 20});
    trend->setObjectName(QStringLiteral("trend"));
    m_trend->layout()->addWidget(trend);
    m_percent->setStyleSheet(percent == 0 ? QString()
                                          : QStringLiteral("QLineEdit { color: %1; }").arg(tone.name(QColor::HexArgb)));
    m_percent->setProperty("tone", percent > 0 ? 1 : percent < 0 ? -1 : 0);

    if (m_conversionOpen) {
        refreshRates();
        refreshFinal();
    }
}

void CostMethod::refreshRates() {
    const std::optional<QString>& finalCode = m_model.finalCurrency();
    QStringList needed;
    if (finalCode)
        for (const auto& [code, value] : m_model._adjustedTotals())
            if (code != *finalCode) needed << code;
    // The rates a run will use, from the books; the key follows them too.
    std::map<QString, std::optional<double>> rates;
    QString key = (finalCode ? *finalCode : QString()) + QLatin1Char('|');
    for (const QString& code : needed) {
        rates[code] = CostMethodModel::bookRate(*finalCode, code);
        key += code + QLatin1Char('=') + (rates[code] ? QString::number(*rates[code], 'g', 17) : QString()) +
               QLatin1Char(',');
    }
    key += m_ratesOnOneLine ? QStringLiteral("|line") : QStringLiteral("|wrap");
    if (key == m_ratesKey) return;
    m_ratesKey = key;
    delete m_rates->layout();
    for (QWidget* child : m_rates->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
    auto* column = new QVBoxLayout(m_rates);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!finalCode || needed.isEmpty()) return;
    QLayout* layout = nullptr;
    if (m_ratesOnOneLine) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        column->addLayout(line);
        layout = line;
    } else {
        auto* holder = new QWidget;
        layout = new WrapLayout(holder, 10, 8);
        column->addWidget(holder);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& code : needed) {
        const std::optional<double> rate = rates[code];
        // Shown, not typed: the exchange-rates page is where a rate is set.
        QLineEdit* field = cmeField(QStringLiteral("rate-") + code,
                                    rate ? cmeShown(AmountText::formatNumber(*rate)) : QString(), 165);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setPlaceholderText(QStringLiteral("ثبت نشده"));
        field->setMinimumWidth(m_ratesOnOneLine ? 0 : 165);
        field->setMaximumWidth(m_ratesOnOneLine ? QWIDGETSIZE_MAX : 165);
        QWidget* box = cmeLabelled(cmeShown(QStringLiteral("1 ")) + currencyName(*finalCode) + QStringLiteral(" = ؟ ") +
                                       currencyName(code),
                                   field, true, QStringLiteral("rateBox-") + code);
        if (!m_ratesOnOneLine) box->setFixedWidth(165);
        if (auto* line = qobject_cast<QHBoxLayout*>(layout))
            line->addWidget(box, 1);
        else
            layout->addWidget(box);
    }
    auto* sourceLine = new QHBoxLayout;
    sourceLine->setSpacing(8);
    TextBlock* source = TextBuilders::mutedText(ratesSourceText(), 12, 2);
    source->setObjectName(QStringLiteral("ratesSource"));
    sourceLine->addWidget(source, 1);
    QPushButton* open = ButtonBuilders::textButton(QStringLiteral("نرخ ارز"), accent());
    open->setObjectName(QStringLiteral("openRates"));
    connect(open, &QPushButton::clicked, this, [this] { PageKit::openPage(this, new ExchangeRatesPage); });
    sourceLine->addWidget(open, 0, Qt::AlignVCenter);
    column->addLayout(sourceLine);
}

QString CostMethod::ratesSourceText() {
    return QStringLiteral("نرخ‌ها از صفحه «نرخ ارز» خوانده می‌شوند و تولید با همین نرخ‌ها حساب می‌شود.");
}

void CostMethod::refreshFinal() {
    PageKit::clearLayout(m_final->layout());
    const std::optional<CostMethodModel::FinalTotal> total = m_model._finalTotal();
    if (!total) return;
    if (!total->complete) {
        TextBlock* warning =
            TextBuilders::text(QStringLiteral("برای محاسبه جمع نهایی، نرخ ارزها را در صفحه «نرخ ارز» ثبت کنید"), 12,
                               QFont::DemiBold);
        warning->setObjectName(QStringLiteral("finalWarning"));
        warning->setColor(LedgerTones::of().warning());
        m_final->layout()->addWidget(warning);
        return;
    }
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("finalTotal"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#finalTotal { background: %1; border-radius: 12px; }")
                           .arg(ElementStyle::hexWithAlpha(accent(), 26)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(2);
    column->addWidget(TextBuilders::text(QStringLiteral("جمع نهایی"), 13, QFont::Bold, 1));
    auto* line = new QHBoxLayout;
    TextBlock* digits = TextBuilders::text(cmeShown(AmountText::formatNumber(total->amount)), 24, QFont::Bold, 1);
    digits->setObjectName(QStringLiteral("amount"));
    digits->setTextFont(AccountsUi::figureFont(24));
    digits->setLayoutDirection(Qt::LeftToRight);
    digits->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    line->addWidget(digits);
    line->addWidget(TextBuilders::mutedText(currencyName(*m_model.finalCurrency()), 12, 1), 0, Qt::AlignBottom);
    line->addStretch(1);
    column->addLayout(line);
    TextBlock* words = TextBuilders::mutedText(_numberInWords(total->amount, *m_model.finalCurrency()), 11);
    words->setObjectName(QStringLiteral("words"));
    column->addWidget(words);
    const QStringList gone = CostMethodModel::goneNames(m_model.rows(), m_model._goneRows());
    box->setProperty("whole", gone.isEmpty());
    if (!gone.isEmpty()) {
        TextBlock* mark = TextBuilders::text(CostMethodModel::goneTotalText(gone), 11, QFont::DemiBold);
        mark->setObjectName(QStringLiteral("gone"));
        mark->setColor(LedgerTones::of().outflow());
        column->addWidget(mark);
    }
    m_final->layout()->addWidget(box);
}

QCoro::Task<bool> CostMethod::save() {
    if (m_saving) co_return false;
    if (m_edit && !unsaved() && Database::productionCTRL().placeOf(QStringLiteral("MasterList"), m_model.tag())) {
        // Nothing was changed: nothing is written.
        UnchangedSave::tell(this);
        co_return true;
    }
    QPointer<CostMethod> self(this);
    m_saving = true;
    QCoro::Task<WriteOutcome> saving = m_model._save();
    const WriteOutcome outcome = co_await std::move(saving);
    if (!self) co_return outcome.isDone();
    m_model.settle(outcome);
    m_saving = false;
    // Kept for the server counts as saved here; it is told where every kept
    // change is.
    const bool stored = outcome.isDone();
    if (!stored)
        GlassToast::showGlassToast(outcome.reason.isEmpty() ? QStringLiteral("این تغییر ذخیره نشد.") : outcome.reason,
                                   {.caption = QStringLiteral("محاسبه ذخیره نشد"), .context = this,
                                    .kind = GlassToastKind::error});
    // Only a stored save counts: anything else keeps the question on leaving.
    m_saveButton->setDirty(!stored || m_model.unsaved());
    Q_EMIT saveSettled(stored);
    co_return stored;
}

QCoro::Task<void> CostMethod::requestLeave() { return m_leave->leave(); }

void CostMethod::closeEvent(QCloseEvent* event) {
    // Escape reaches here through the navigator: ask as the back button does.
    m_leave->onClose(event);
}

void CostMethod::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool phone = LedgerUi::isPhoneWidth(this);
    const bool oneLine = width() >= 700;
    if (phone != m_phone) {
        m_phone = phone;
        rebuildRows();
    }
    if (oneLine != m_ratesOnOneLine) {
        m_ratesOnOneLine = oneLine;
        refreshFigures();
    }
}

bool CostMethod::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return QWidget::eventFilter(watched, event);
    const int row = rowOf(field);
    if (row < 0) return QWidget::eventFilter(watched, event);
    const RowFields& fields = m_rows[std::size_t(row)];
    if (event->type() == QEvent::FocusIn) {
        if (fields.scroll) fields.scroll->ensureWidgetVisible(field);
        if (field != fields.component)
            QTimer::singleShot(0, field, [field] {
                if (field->hasFocus()) field->selectAll();
            });
        return false;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) && field == fields.price &&
        row == int(m_rows.size()) - 1) {
        addRow();
        return true;
    }
    // Enter moves on; the component field's Enter belongs to its picker.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && field != fields.component) {
        const std::vector<QLineEdit*> chain = fields.chain();
        const auto at = std::find(chain.begin(), chain.end(), field);
        if (at != chain.end() && at + 1 != chain.end())
            (*(at + 1))->setFocus(Qt::TabFocusReason);
        else if (row + 1 < int(m_rows.size()) && m_rows[std::size_t(row) + 1].component)
            m_rows[std::size_t(row) + 1].component->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> CostMethod::_editNameDialog() {
    QPointer<CostMethod> self(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* field = new QLineEdit(m_model.name());
    field->setObjectName(QStringLiteral("name"));
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(QStringLiteral("مثلاً: کیف چرمی مدل الف"));
    column->addWidget(field);
    TextBlock* warning = TextBuilders::text(QStringLiteral("نام باید دست‌کم ۳ نویسه باشد."), 12, QFont::Normal, 1);
    warning->setObjectName(QStringLiteral("nameWarning"));
    warning->setColor(LedgerTones::of().warning());
    warning->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(warning);
    QPushButton* apply = AppDialogShell::filledButton(QStringLiteral("ثبت نام"), accent());
    apply->setObjectName(QStringLiteral("applyName"));
    const auto valid = [field] { return field->text().trimmed().size() >= 3; };
    const auto follow = [warning, apply, valid] {
        warning->setVisible(!valid());
        apply->setEnabled(valid());
    };
    follow();
    connect(field, &QLineEdit::textChanged, apply, follow);
    const auto applyName = [this, self, field, apply, valid] {
        if (!valid() || !self) return;
        m_model.setName(field->text());
        AppDialog::close(apply, true);
    };
    connect(apply, &QPushButton::clicked, apply, applyName);
    connect(field, &QLineEdit::returnPressed, apply, applyName);
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    QCoro::Task<std::optional<QVariant>> shown = AppDialog::showAppDialog(
        this, accent(), kCmeEditIcon, QStringLiteral("نام محاسبه"), body,
        {.subtitle = QStringLiteral("در فهرست محاسبه‌ها با همین نام دیده می‌شود"), .actions = {apply}, .maxWidth = 420});
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!self || !answer) co_return;
    m_title->setText(m_model.name());
    markChanged();
}

QCoro::Task<void> CostMethod::_editCurrencyDialog(int row) {
    QPointer<CostMethod> self(this);
    if (row < 0 || row >= int(m_model.rows().size())) co_return;
    const QString rowTag = JsonFields::anyTextOf(m_model.rows()[std::size_t(row)], "Tag");
    auto* body = new QWidget;
    auto* wrap = new WrapLayout(body, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    QList<QPushButton*> chips;
    const auto restyle = [this, rowTag, chips = &chips] {
        QString current;
        for (const Json& r : m_model.rows())
            if (JsonFields::anyTextOf(r, "Tag") == rowTag) current = JsonFields::anyTextOf(r, "Currency");
        for (QPushButton* chip : *chips) {
            const bool chosen = chip->property("code").toString() == current;
            chip->setProperty("chosen", chosen);
            chip->setStyleSheet(QStringLiteral("QPushButton { border: %1px solid %2; border-radius: 12px; padding: 6px 12px;"
                                               " font-weight: %3; background: %4; }")
                                    .arg(chosen ? 2 : 1)
                                    .arg(ElementStyle::hexWithAlpha(accent(), chosen ? 255 : 90), chosen ? "bold" : "normal",
                                         ElementStyle::hexWithAlpha(accent(), chosen ? 40 : 12)));
        }
    };
    const Json& codes = JsonFields::field(m_model.rows()[std::size_t(row)], "Currencies");
    if (codes.is_array())
        for (const Json& c : codes) {
            if (!c.is_string()) continue;
            const QString code = QString::fromStdString(c.get<std::string>());
            auto* chip = new QPushButton(currencyName(code) + QLatin1Char('\n') + code);
            chip->setObjectName(QStringLiteral("currency-") + code);
            chip->setProperty("code", code);
            chip->setCursor(Qt::PointingHandCursor);
            chips << chip;
            wrap->addWidget(chip);
        }
    restyle();
    for (QPushButton* chip : chips)
        connect(chip, &QPushButton::clicked, chip, [this, self, chip, rowTag, restyle] {
            if (!self) return;
            for (std::size_t i = 0; i < m_model.rows().size(); ++i)
                if (JsonFields::anyTextOf(m_model.rows()[i], "Tag") == rowTag)
                    m_model.changeCurrency(i, chip->property("code").toString());
            markChanged();
            rebuildRows();
            restyle();
        });
    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), accent());
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close, true); });
    QCoro::Task<std::optional<QVariant>> shown = AppDialog::showAppDialog(
        this, accent(), 0xEB70, QStringLiteral("واحد پول این قلم"), body,
        {.subtitle = QStringLiteral("قیمت ذخیره‌شده برای همان واحد بارگذاری می‌شود"), .actions = {close}, .maxWidth = 420});
    co_await std::move(shown);
}

#include "moc_CostMethod.cpp"
