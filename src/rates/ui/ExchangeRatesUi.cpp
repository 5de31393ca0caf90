#include "rates/ui/ExchangeRatesUi.h"

#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/Units.h"
#include "platform/DevLog.h"
#include "rates/ExchangeRates.h"
#include "storage/Jalali.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PriceInput.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace ExchangeRatesUi {

namespace {

const QString kCaption = QStringLiteral("نرخ ارز");

void toast(QWidget* context, const QString& text, GlassToastKind kind) {
    GlassToast::showGlassToast(text, {.caption = kCaption, .context = context, .kind = kind});
}

struct RateForm {
    QPointer<QWidget> body;
    QPointer<QLineEdit> field;
    QPointer<TextBlock> error;
    QPointer<QPushButton> save;
    QString unit;
};

void showError(const RateForm& form, const QString& message) {
    if (!form.error) return;
    form.error->setText(message);
    form.error->setVisible(!message.isEmpty());
}

QCoro::Task<void> submitRate(RateForm form) {
    if (!form.body || !form.field || !form.save || !form.save->isEnabled()) co_return;
    const double rate = AmountText::parseAmount(form.field->text());
    ExchangeRateController* rates = _rates();
    if (!(rate > 0) || !rates) {
        showError(form, QStringLiteral("یک عدد بزرگ‌تر از صفر وارد کنید."));
        co_return;
    }
    showError(form, QString());
    form.save->setEnabled(false); // one write per press
    QCoro::Task<WriteOutcome> writing = rates->setRate(form.unit, rate);
    const WriteOutcome outcome = co_await std::move(writing);
    if (!outcome.isDone()) {
        // The dialog stays with the typed rate and says it was not stored.
        showError(form, QStringLiteral("نرخ ذخیره نشد: ") + outcome.reason);
        if (form.save) form.save->setEnabled(true);
        co_return;
    }
    if (form.body) AppDialog::close(form.body, QVariant(true));
}

} // namespace

QColor accent() {
    return QColor::fromRgba(AppTheme::current().isDark() ? kAccentDark : kAccentLight);
}

QColor orangeTone() {
    return LedgerTones::of().warning();
}

QColor amberTone() {
    return QColor::fromRgba(AppTheme::current().isDark() ? 0xFFFFD54F : 0xFFB28704);
}

QColor toneText(const QColor& tone) {
    return AppTheme::current().isDark() ? tone.lighter(115) : tone.darker(135);
}

ExchangeRateController* _rates() {
    return ControllerRegistry::find<ExchangeRateController>();
}

QString unitName(const QString& code) {
    return Database::moneyUnitName(code);
}

QString _updatedLabel(std::optional<qint64> millis) {
    if (!millis || *millis == 0) return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*millis);
    const JalaliDate date = Jalali::fromGregorian(local.date());
    return QString::asprintf("%04d/%02d/%02d  %02d:%02d", date.year, date.month, date.day,
                             local.time().hour(), local.time().minute());
}

QString fetchFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RatesHttpError& e) {
        return e.message() + QStringLiteral(", uri = ") + e.address();
    } catch (const UserFailure& e) {
        return e.message();
    } catch (const std::exception& e) {
        static const QRegularExpression prefix(QStringLiteral("^\\w+(Exception)?: "));
        return QString::fromUtf8(e.what()).remove(prefix);
    } catch (...) {
    }
    return QStringLiteral("خطای ناشناخته");
}

QCoro::Task<bool> fetchRatesInteractive(QWidget* context) {
    ExchangeRateController* rates = _rates();
    // One fetch at a time: the running one will tell its own result.
    if (!rates || rates->fetching()) co_return false;
    QPointer<QWidget> where(context);
    RateFetchResult result;
    std::exception_ptr failure;
    try {
        result = co_await ExchangeRates::fetchRates();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString reason = fetchFailureText(failure);
        DevLog::write(QStringLiteral("Exchange rates: the fetch failed: ") + reason);
        toast(where, QStringLiteral("دریافت نرخ ناموفق بود: ") + reason, GlassToastKind::error);
        co_return false;
    }
    if (result.updated.empty()) {
        toast(where, QStringLiteral("سرویس هیچکدام از ارزهای مورد نیاز را نداشت."), GlassToastKind::warning);
        co_return false;
    }
    QString missing;
    if (!result.missing.isEmpty()) {
        QStringList names;
        for (const QString& code : result.missing)
            names.push_back(unitName(code));
        missing = QStringLiteral(" — در دسترس نبود: ") + names.join(QStringLiteral("، "));
    }
    const QString count = QString::number(result.updated.size());
    if (result.outcome.isDone())
        toast(where, QStringLiteral("نرخ ") + count + QStringLiteral(" ارز به‌روز شد") + missing,
              GlassToastKind::success);
    else
        toast(where,
              QStringLiteral("نرخ ") + count + QStringLiteral(" ارز دریافت شد ولی ذخیره نشد: ") +
                  result.outcome.reason + missing,
              GlassToastKind::warning);
    co_return true;
}

QCoro::Task<bool> showRateEditDialog(QWidget* context, QString unit) {
    ExchangeRateController* rates = _rates();
    if (!rates) co_return false;
    const QString name = unitName(unit);
    const QColor colour = accent();

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("rateForm"));
    body->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    TextBlock* before =
        TextBuilders::text(QStringLiteral("۱ ") + name + QStringLiteral(" ="), 14, QFont::Medium, 1);
    TextBlock* after = TextBuilders::text(QStringLiteral("تومان"), 14, QFont::Medium, 1);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("rate"));
    field->setLayoutDirection(Qt::RightToLeft);
    field->setAlignment(Qt::AlignCenter);
    field->setValidator(priceInputFormatters());
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumWidth(140);
    field->setFont(ElementStyle::font(16, QFont::Bold));
    if (const std::optional<double> current = rates->rateOf(unit))
        field->setText(AmountText::formatNumber(*current));
    row->addWidget(before);
    row->addWidget(field, 1);
    row->addWidget(after);
    column->addLayout(row);
    TextBlock* error = TextBuilders::text(QString(), 12);
    error->setObjectName(QStringLiteral("error"));
    error->setColor(LedgerTones::of().danger());
    error->hide();
    column->addWidget(error);

    RateForm form{body, field, error, nullptr, unit};
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), colour);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* save = AppDialogShell::filledButton(QStringLiteral("ذخیره"), colour);
    save->setObjectName(QStringLiteral("save"));
    form.save = save;
    QObject::connect(cancel, &QPushButton::clicked, cancel,
                     [cancel] { AppDialog::close(cancel, QVariant(false)); });
    QObject::connect(save, &QPushButton::clicked, save, [form] { submitRate(form); });
    QObject::connect(field, &QLineEdit::returnPressed, field, [form] { submitRate(form); });
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });

    AppDialogShellOptions options;
    options.actions = {cancel, save};
    options.maxWidth = 380;
    const std::optional<bool> closed = co_await AppDialog::showAppDialog<bool>(
        context, colour, Glyphs::currencyExchange, QStringLiteral("نرخ ") + name, body, options);
    co_return closed.value_or(false);
}

} // namespace ExchangeRatesUi
