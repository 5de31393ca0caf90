#include "rates/ui/ExchangeRatesPanel.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/ExchangeRatesUi.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/PrimaryButton.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

using namespace ExchangeRatesUi;
using TextBuilders::mutedText;
using TextBuilders::text;

namespace {

constexpr int kMaxWidth = 520;
const QString kCaption = QStringLiteral("نرخ ارز");

// A section of the panel: a rounded card with an icon, a bold title, a short
// muted description and its controls.
class SectionCard final : public QWidget {
  public:
    SectionCard(char32_t icon, const QString& title, const QString& description)
        : m_body(new QVBoxLayout(this)) {
        m_body->setContentsMargins(16, 14, 16, 14);
        m_body->setSpacing(8);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(
            new IconBox(icon, accent(), {.box = 32, .glyphSize = 20, .tintAlpha = 40, .radius = 10}));
        head->addWidget(text(title, 15, QFont::Bold, 1), 1);
        m_body->addLayout(head);
        TextBlock* about = mutedText(description, 12);
        about->setObjectName(QStringLiteral("description"));
        m_body->addWidget(about);
        ElementStyle::followTheme(this);
    }
    QVBoxLayout* body() const { return m_body; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(LedgerTones::line(theme), 1));
        painter.setBrush(theme.isDark() ? theme.surfaceContainerLow() : QColor(Qt::white));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

  private:
    QVBoxLayout* m_body;
};

// A box tinted in a tone (a rate row without a rate, the service's note).
class TintBox : public QAbstractButton {
  public:
    explicit TintBox(std::function<std::optional<QColor>()> tone) : m_tone(std::move(tone)) {
        // A button keeps one line's height; a box of wrapped text needs its own.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        ElementStyle::followTheme(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const std::optional<QColor> tone = m_tone();
        painter.setPen(QPen(tone ? ElementStyle::withAlpha(*tone, 110) : LedgerTones::line(theme), 1));
        QColor fill = tone ? ElementStyle::withAlpha(*tone, 30) : theme.surface();
        if (hasClick && underMouse()) fill = fill.darker(104);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

  public:
    bool hasClick = false;

  private:
    std::function<std::optional<QColor>()> m_tone;
};

void warnIfNotStored(QWidget* context, const WriteOutcome& outcome) {
    if (outcome.isDone()) return;
    GlassToast::showGlassToast(QStringLiteral("این تغییر ذخیره نشد: ") + outcome.reason,
                               {.caption = kCaption, .context = context, .kind = GlassToastKind::warning});
}

QCoro::Task<void> storeUrl(QPointer<QWidget> context, QString url) {
    ExchangeRateController* rates = _rates();
    if (!rates || rates->apiUrl() == url.trimmed()) co_return;
    QCoro::Task<WriteOutcome> writing = rates->setApiUrl(url);
    const WriteOutcome outcome = co_await std::move(writing);
    warnIfNotStored(context, outcome);
}

QString publicHost() {
    return QUrl(ExchangeRates::publicServiceAddress()).host();
}

} // namespace

ExchangeRatesPanel::ExchangeRatesPanel(QWidget* parent)
    : QWidget(parent), m_column(nullptr), m_urlPause(this), m_rebuild(this) {
    setObjectName(QStringLiteral("ExchangeRatesPanel"));
    setLayoutDirection(Qt::RightToLeft);
    PageKit::Column page = PageKit::centredColumn(kMaxWidth);
    m_column = page.layout;
    m_column->setSpacing(14);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page.scroll);

    m_urlPause.setObjectName(QStringLiteral("urlPause"));
    m_urlPause.setSingleShot(true);
    m_urlPause.setInterval(kUrlPauseMs);
    connect(&m_urlPause, &QTimer::timeout, this,
            [this] { storeUrl(this, m_urlCtrl ? m_urlCtrl->text() : QString()); });
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, &ExchangeRatesPanel::rebuild);

    if (ExchangeRateController* rates = _rates())
        connect(rates, &ExchangeRateController::changed, this, &ExchangeRatesPanel::scheduleRebuild);
    // Icon boxes and tints take their colours when built.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, &ExchangeRatesPanel::scheduleRebuild);
    // The lists whose money units make a unit "in use".
    static const QStringList scanned = {"AccSellFactorsList", "AccSellReturnFactorsList",
                                        "AccBuyFactorsList",  "AccBuyReturnFactorsList",
                                        "ReceiptList",        "PaymentList",
                                        "ExpencesList",       "PersonsList",
                                        "BanksList",          "SandoghList"};
    for (const Database::SectionEntry& section : Database::_sections())
        connect(&section.controller(), &DataController::changed, this, [this](const QString& key) {
            if (scanned.contains(key)) scheduleRebuild();
        });
    rebuild();
}

ExchangeRatesPanel::~ExchangeRatesPanel() {
    flushUrl();
}

void ExchangeRatesPanel::hideEvent(QHideEvent* event) {
    flushUrl();
    QWidget::hideEvent(event);
}

void ExchangeRatesPanel::flushUrl() {
    if (!m_urlPause.isActive()) return;
    m_urlPause.stop();
    QPointer<QWidget> window = this->window() != this ? this->window() : nullptr;
    storeUrl(window, m_urlCtrl ? m_urlCtrl->text() : QString());
}

void ExchangeRatesPanel::scheduleRebuild() {
    m_rebuild.start();
}

QStringList ExchangeRatesPanel::listedUnits() const {
    ExchangeRateController* rates = _rates();
    QStringList units = rates ? ExchangeRates::relevantCurrencies(*rates) : QStringList();
    for (const QString& code : m_added)
        if (!units.contains(code)) units.push_back(code);
    std::stable_sort(units.begin(), units.end(),
                     [](const QString& a, const QString& b) { return unitName(a) < unitName(b); });
    return units;
}

void ExchangeRatesPanel::rebuild() {
    m_rebuild.stop();
    // The address field lives as long as the panel: typing goes on across redraws.
    if (m_urlCtrl) {
        m_urlFocused = m_urlCtrl->hasFocus();
        m_urlCtrl->setParent(this);
        m_urlCtrl->hide();
    }
    PageKit::clearLayout(m_column);
    if (!_rates()) return;
    m_column->addWidget(mainSection());
    m_column->addWidget(ratesSection());
    m_column->addWidget(serviceSection());
    m_column->addStretch(1);
}

QWidget* ExchangeRatesPanel::mainSection() {
    ExchangeRateController* rates = _rates();
    const QStringList inUse = ExchangeRates::foreignCurrenciesInUse();
    QString description;
    if (inUse.isEmpty()) {
        description =
            QStringLiteral("تا وقتی همه اسناد تومان یا ریال باشند، گزارش‌ها مثل همیشه به تومان هستند. با ثبت "
                           "اولین سند ارزی، گزارش‌ها به این واحد تبدیل می‌شوند.");
    } else {
        QStringList names;
        for (const QString& code : inUse)
            names.push_back(unitName(code));
        description =
            QStringLiteral("در اسناد این کسب‌وکار ارز غیر ریالی هست (") + names.join(QStringLiteral("، ")) +
            QStringLiteral(")؛ سود و زیان، وضعیت مالی، گزارش ریز و مانده اشخاص به این واحد تبدیل می‌شوند.");
    }
    auto* card =
        new SectionCard(Glyphs::accountBalanceWallet, QStringLiteral("واحد اصلی گزارش‌ها"), description);
    card->setObjectName(QStringLiteral("mainSection"));

    QList<RoundedDropdownField::Choice> choices;
    bool known = false;
    for (const auto& [code, unit] : Database::theMoniesUnit().items()) {
        const QString id = QString::fromStdString(code);
        known = known || id == rates->mainCurrency();
        choices.push_back(
            {JsonFields::textOf(unit, "NamePr", id) + QStringLiteral("  (") + id + QStringLiteral(")"),
             QVariant(id)});
    }
    QPointer<ExchangeRatesPanel> self(this);
    auto* field = new RoundedDropdownField({
        .value = QVariant(known ? rates->mainCurrency() : QStringLiteral("IRT")),
        .choices = choices,
        .onChanged =
            [self](const QVariant& value) {
                if (self) self->chooseMainCurrency(value.toString());
            },
        .label = QStringLiteral("واحد اصلی گزارش‌ها"),
        .icon = Glyphs::currencyExchange,
        .colour = accent(),
    });
    field->setObjectName(QStringLiteral("mainCurrency"));
    card->body()->addWidget(field);
    return card;
}

QCoro::Task<void> ExchangeRatesPanel::chooseMainCurrency(QString code) {
    ExchangeRateController* rates = _rates();
    if (!rates) co_return;
    QPointer<ExchangeRatesPanel> self(this);
    QCoro::Task<WriteOutcome> writing = rates->setMainCurrency(code);
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    warnIfNotStored(this, outcome);
    if (!ExchangeRates::isIranianUnit(code) && !rates->rateOf(code) && isVisible()) co_await editRate(code);
}

QWidget* ExchangeRatesPanel::ratesSection() {
    auto* card = new SectionCard(
        Glyphs::currencyExchange, QStringLiteral("نرخ‌ها"),
        QStringLiteral(
            "هر نرخ به صورت «۱ واحد = چند تومان» ثبت می‌شود. ریال نیاز به نرخ ندارد (۱ تومان = ۱۰ ریال). "
            "روی هر ردیف بزنید تا نرخ را تغییر دهید."));
    card->setObjectName(QStringLiteral("ratesSection"));
    const QStringList units = listedUnits();
    const QStringList inUse = ExchangeRates::foreignCurrenciesInUse();
    if (units.isEmpty()) {
        TextBlock* none = mutedText(QStringLiteral("هنوز ارزی اضافه نشده است."), 13);
        none->setObjectName(QStringLiteral("noRates"));
        none->setHorizontalAlignment(Qt::AlignHCenter);
        card->body()->addWidget(none);
    }
    for (const QString& code : units)
        card->body()->addWidget(rateRow(code, inUse.contains(code)));
    QPushButton* add = ButtonBuilders::tonalButton(QStringLiteral("افزودن ارز"), accent());
    add->setObjectName(QStringLiteral("addCurrency"));
    add->setIcon(ElementStyle::glyphIcon(Glyphs::add, accent()));
    QPointer<ExchangeRatesPanel> self(this);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self) self->addCurrency();
    });
    card->body()->addWidget(add);
    return card;
}

QWidget* ExchangeRatesPanel::rateRow(const QString& code, bool inUse) {
    ExchangeRateController* rates = _rates();
    const std::optional<double> rate = rates->rateOf(code);
    const QString name = unitName(code);
    auto* row = new TintBox([has = rate.has_value()]() -> std::optional<QColor> {
        if (has) return std::nullopt;
        return orangeTone();
    });
    row->hasClick = true;
    row->setObjectName(QStringLiteral("rate-") + code);
    row->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 8, 8);
    line->setSpacing(8);
    if (!rate) line->addWidget(new IconBox(Glyphs::warning, orangeTone(), {.box = 22, .glyphSize = 20}));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    TextBlock* title = text(rate ? QStringLiteral("۱ ") + name + QStringLiteral(" = ") +
                                       AmountText::formatNumber(*rate) + QStringLiteral(" تومان")
                                 : name + QStringLiteral(" — نرخ ثبت نشده"),
                            14, QFont::Medium, 1);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    QStringList parts;
    if (inUse) parts.push_back(QStringLiteral("در اسناد استفاده شده"));
    const auto entry = rates->rates().find(code.toStdString());
    if (entry != rates->rates().end() && entry->is_object()) {
        const double updated = JsonFields::numberOf(*entry, "UpdatedAt");
        if (updated != 0)
            parts.push_back((JsonFields::textOf(*entry, "Source") == u"api" ? QStringLiteral("API")
                                                                            : QStringLiteral("دستی")) +
                            QStringLiteral(" • ") + _updatedLabel(static_cast<qint64>(updated)));
    }
    if (!parts.isEmpty()) {
        TextBlock* subtitle = mutedText(parts.join(QStringLiteral("  •  ")), 11, 1);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        texts->addWidget(subtitle);
    }
    line->addLayout(texts, 1);
    QPointer<ExchangeRatesPanel> self(this);
    if (rate) {
        QAbstractButton* remove = ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف نرخ"),
                                                             [] { return LedgerTones::of().danger(); });
        remove->setObjectName(QStringLiteral("removeRate"));
        connect(remove, &QAbstractButton::clicked, this, [self, code]() -> void {
            if (self) self->removeRate(code);
        });
        line->addWidget(remove);
    } else {
        line->addWidget(
            new IconBox(Glyphs::edit, AppTheme::current().onSurfaceVariant(), {.box = 24, .glyphSize = 18}));
    }
    connect(row, &QAbstractButton::clicked, this, [self, code] {
        if (self) self->editRate(code);
    });
    return row;
}

QCoro::Task<void> ExchangeRatesPanel::removeRate(QString code) {
    QPointer<ExchangeRatesPanel> self(this);
    // A rate the books' figures are converted with stays: the refusal says why.
    if (const std::optional<QString> refusal = ExchangeRates::rateRemovalRefusal(code)) {
        QCoro::Task<void> shown =
            AppDialog::showRefusalDialog(this, accent(), QStringLiteral("این نرخ حذف نمی‌شود"), *refusal);
        co_await std::move(shown);
        co_return;
    }
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking =
        AppDialog::showConfirmDialog(this, accent(), Glyphs::deleteIcon, QStringLiteral("حذف نرخ"),
                                     ExchangeRates::rateRemovalQuestion(code), QStringLiteral("حذف"), options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<WriteOutcome> writing = ExchangeRates::removeRate(code);
    const WriteOutcome outcome = co_await std::move(writing);
    if (self) warnIfNotStored(self, outcome);
}

QCoro::Task<void> ExchangeRatesPanel::editRate(QString code) {
    QPointer<ExchangeRatesPanel> self(this);
    const bool saved = co_await showRateEditDialog(this, code);
    if (saved && self) {
        self->m_added.remove(code);
        self->scheduleRebuild();
    }
}

QCoro::Task<void> ExchangeRatesPanel::addCurrency() {
    ExchangeRateController* rates = _rates();
    if (!rates) co_return;
    const QStringList relevant = ExchangeRates::relevantCurrencies(*rates);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("currencyChoices"));
    list->setLayoutDirection(Qt::RightToLeft);
    // The list is the dialog's only scroller: as tall as its entries up to
    // the room the dialog has, never taller than that.
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    list->setMinimumSize(0, 160);
    // The theme's text on the dialog's surface, rows with room to tap.
    const AppTheme& theme = AppTheme::current();
    list->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; color: %1; outline: none; }"
                       "QListWidget::item { padding: 8px 10px; border-radius: 8px; }"
                       "QListWidget::item:selected, QListWidget::item:hover { background: %2; color: %1; }")
            .arg(theme.text().name(), ElementStyle::hexWithAlpha(accent(), 40)));
    for (const auto& [code, unit] : Database::theMoniesUnit().items()) {
        const QString id = QString::fromStdString(code);
        if (ExchangeRates::isIranianUnit(id) || relevant.contains(id) || m_added.contains(id)) continue;
        auto* item =
            new QListWidgetItem(JsonFields::textOf(unit, "NamePr", id) + QStringLiteral("  ") + id, list);
        item->setData(Qt::UserRole, id);
    }
    connect(list, &QListWidget::itemClicked, list,
            [list](QListWidgetItem* item) { AppDialog::close(list, item->data(Qt::UserRole).toString()); });
    QPointer<ExchangeRatesPanel> self(this);
    AppDialogShellOptions options;
    options.maxWidth = 380;
    const std::optional<QString> chosen = co_await AppDialog::showAppDialog<QString>(
        this, accent(), Glyphs::add, QStringLiteral("افزودن ارز"), list, options);
    if (!chosen || chosen->isEmpty() || !self || !self->isVisible()) co_return;
    self->m_added.insert(*chosen);
    self->rebuild();
    co_await self->editRate(*chosen);
}

QWidget* ExchangeRatesPanel::serviceSection() {
    ExchangeRateController* rates = _rates();
    auto* card =
        new SectionCard(Glyphs::cloudDownload, QStringLiteral("دریافت نرخ از API"),
                        QStringLiteral("اگر فعال باشد، دکمه دریافت نرخ در همین صفحه و روی گزارش‌ها نمایش داده "
                                       "می‌شود. نرخ‌ها فقط با زدن دکمه به‌روز می‌شوند، نه خودکار."));
    card->setObjectName(QStringLiteral("serviceSection"));
    QPointer<ExchangeRatesPanel> self(this);

    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(text(QStringLiteral("فعال‌سازی دریافت از API"), 14, QFont::Medium, 1), 1);
    auto* toggle = new SwitchToggle(rates->apiEnabled());
    toggle->setObjectName(QStringLiteral("apiEnabled"));
    toggle->setAccent(accent);
    connect(toggle, &SwitchToggle::flipped, this, [self, toggle](bool on) {
        toggle->setOn(on);
        [](QPointer<ExchangeRatesPanel> panel, bool enabled) -> QCoro::Task<void> {
            QCoro::Task<WriteOutcome> writing = _rates()->setApiEnabled(enabled);
            const WriteOutcome outcome = co_await std::move(writing);
            if (panel) warnIfNotStored(panel, outcome);
        }(self, on);
    });
    switchRow->addWidget(toggle);
    card->body()->addLayout(switchRow);
    if (!rates->apiEnabled()) return card;

    const bool open = rates->apiProvider() == QLatin1String(ExchangeRateController::kOpenProvider);
    auto* choice = new QHBoxLayout;
    choice->setSpacing(8);
    auto* group = new QButtonGroup(card);
    const std::pair<QString, QString> providers[] = {
        {QString::fromLatin1(ExchangeRateController::kOpenProvider), publicHost()},
        {QStringLiteral("custom"), QStringLiteral("آدرس دلخواه")}};
    for (const auto& [value, label] : providers) {
        const bool chosen = (value == u"custom") != open;
        QPushButton* button = chosen ? ButtonBuilders::filledButton(label, accent())
                                     : ButtonBuilders::outlinedButton(label, accent());
        button->setObjectName(QStringLiteral("provider-") + value);
        group->addButton(button);
        connect(button, &QPushButton::clicked, this, [self, value = value, chosen = chosen] {
            if (chosen || !self) return;
            [](QPointer<ExchangeRatesPanel> panel, QString provider) -> QCoro::Task<void> {
                QCoro::Task<WriteOutcome> writing = _rates()->setApiProvider(provider);
                const WriteOutcome outcome = co_await std::move(writing);
                if (panel) warnIfNotStored(panel, outcome);
            }(self, value);
        });
        choice->addWidget(button, 1);
    }
    card->body()->addLayout(choice);

    if (open) {
        auto* note = new TintBox([] { return std::optional<QColor>(orangeTone()); });
        note->setObjectName(QStringLiteral("officialNote"));
        auto* noteLine = new QVBoxLayout(note);
        noteLine->setContentsMargins(12, 8, 12, 8);
        TextBlock* noteText = text(
            QStringLiteral(
                "این سرویس نرخ رسمی را برمی‌گرداند. نرخ رسمی ریال با نرخ بازار آزاد فاصله زیادی دارد؛ پس از "
                "دریافت، نرخ‌ها را بررسی کنید یا از «آدرس دلخواه» با نرخ بازار استفاده کنید."),
            12);
        noteText->setPaint([](const QRectF&) { return QBrush(toneText(orangeTone())); });
        noteLine->addWidget(noteText);
        card->body()->addWidget(note);
    } else {
        card->body()->addWidget(text(QStringLiteral("آدرس سرویس"), 12, QFont::Medium, 1));
        if (!m_urlCtrl) {
            m_urlCtrl = new QLineEdit(rates->apiUrl(), this);
            m_urlCtrl->setObjectName(QStringLiteral("apiUrl"));
            m_urlCtrl->setLayoutDirection(Qt::LeftToRight);
            m_urlCtrl->setPlaceholderText(QStringLiteral("https://example.com/rates.json"));
            connect(m_urlCtrl, &QLineEdit::textEdited, this, [this] { m_urlPause.start(); });
            connect(m_urlCtrl, &QLineEdit::editingFinished, this, &ExchangeRatesPanel::flushUrl);
        }
        card->body()->addWidget(m_urlCtrl);
        m_urlCtrl->show();
        // A redraw after the address was stored must not stop the typing.
        // The new card is shown only after this returns; focus waits for it.
        if (std::exchange(m_urlFocused, false))
            QTimer::singleShot(0, m_urlCtrl, [field = m_urlCtrl, caret = m_urlCtrl->cursorPosition()] {
                if (!field) return;
                field->setFocus(Qt::OtherFocusReason);
                field->setCursorPosition(caret);
            });
        card->body()->addWidget(mutedText(
            QStringLiteral(
                "پاسخ باید JSON باشد و مقادیر «تومان برای ۱ واحد» باشند، مثلاً {\"USD\": 1050000, \"AED\": "
                "286000} یا {\"rates\": {...}}."),
            11));
    }

    auto* fetch = new PrimaryButton(QStringLiteral("دریافت نرخ‌ها"), Glyphs::cloudDownload);
    fetch->setObjectName(QStringLiteral("fetchRates"));
    fetch->setBusy(rates->fetching());
    fetch->setEnabled(!rates->fetching());
    connect(fetch, &QAbstractButton::clicked, this, [self] {
        if (self) fetchRatesInteractive(self);
    });
    card->body()->addWidget(fetch);
    if (rates->lastFetchAt() != 0) {
        TextBlock* last =
            mutedText(QStringLiteral("آخرین دریافت: ") + _updatedLabel(rates->lastFetchAt()), 11, 1);
        last->setObjectName(QStringLiteral("lastFetch"));
        last->setHorizontalAlignment(Qt::AlignHCenter);
        card->body()->addWidget(last);
    }
    return card;
}

#include "moc_ExchangeRatesPanel.cpp"
