// A pre-invoice made into the accounting invoice it becomes: checked,
// confirmed, saved first, then opened as a seed in the accounting workspace.
#include "fastinvoices/ui/FastBuySellTable.h"

#include "accounting/ui/AccBuySellFactorsList.h"
#include "auth/UserService.h"
#include "fastinvoices/FastInvoices.h"
#include "invoice/InvoiceController.h"
#include "widgets/AppDialog.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/ThemeRules.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

QString FastBuySellTableState::_officialMode() const { return FastInvoices::officialMode(m_in.mode); }

bool FastBuySellTableState::mayConvert() const {
    return _isPre() && UserService::can(FastInvoices::conversionRight(m_in.mode));
}

std::optional<FastInvoicePhoneMembers::Action> FastBuySellTableState::phoneConvertAction() const {
    if (!mayConvert()) return std::nullopt;
    QPointer<FastBuySellTableState> self(const_cast<FastBuySellTableState*>(this));
    return Action{Glyphs::currencyExchange, QStringLiteral("تبدیل به فاکتور رسمی"), [self] {
                      if (self) self->_convertToOfficialFactor();
                  }};
}

QCoro::Task<void> FastBuySellTableState::_convertToOfficialFactor() {
    QPointer<FastBuySellTableState> self(this);
    const bool pushed = co_await convertOnce();
    if (self) emit self->conversionSettled(pushed);
}

QCoro::Task<bool> FastBuySellTableState::convertOnce() {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl || !_isPre()) co_return false;
    // The accounting invoice is the user's to make: refused without the right.
    if (!mayConvert()) {
        GlassToast::showGlassToast(QStringLiteral("اجازه ساخت این فاکتور را ندارید."),
                                   {.context = this, .kind = GlassToastKind::error});
        co_return false;
    }
    const QStringList problems = FastInvoices::conversionProblems(*ctrl, m_in.mode);
    if (!problems.isEmpty()) {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("conversionProblems"));
        auto* column = new QVBoxLayout(body);
        for (const QString& problem : problems) {
            auto* line = new QLabel(QStringLiteral("• ") + problem);
            line->setObjectName(QStringLiteral("problem"));
            line->setLayoutDirection(Qt::RightToLeft);
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->setStyleSheet(QStringLiteral("font-size:12px;"));
            column->addWidget(line);
        }
        auto* close = new QPushButton(QStringLiteral("بستن"));
        close->setObjectName(QStringLiteral("problemsClose"));
        connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
        AppDialogShellOptions options;
        options.actions = {close};
        co_await AppDialog::showAppDialog(this, QColor(0xE5, 0x39, 0x35), Glyphs::error, QStringLiteral("تبدیل ممکن نیست"),
                                          body, options);
        co_return false;
    }
    if (!isVisible()) co_return false;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("conversionConfirm"));
    auto* column = new QVBoxLayout(body);
    auto* what = new QLabel(QStringLiteral("یک ") + (_isSell() ? QStringLiteral("فاکتور فروش") : QStringLiteral("فاکتور خرید")) +
                            QStringLiteral(" جدید با شخص، کالاها و تخفیف این پیش‌فاکتور باز می‌شود."));
    what->setWordWrap(true);
    what->setAlignment(Qt::AlignCenter);
    column->addWidget(what);
    auto* note = new QLabel(QStringLiteral("ⓘ فاکتور رسمی موجودی انبار و حساب شخص را تغییر می‌دهد، بنابراین پس از بررسی باید "
                                           "خودتان آن را ذخیره کنید. این پیش‌فاکتور دست‌نخورده باقی می‌ماند."));
    note->setWordWrap(true);
    note->setLayoutDirection(Qt::RightToLeft);
    note->setStyleSheet(QStringLiteral("background:rgba(255,193,7,40);border-radius:8px;padding:8px;color:#E65100;"));
    column->addWidget(note);
    auto* cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setObjectName(QStringLiteral("convertCancel"));
    auto* go = new QPushButton(QStringLiteral("ادامه"));
    go->setObjectName(QStringLiteral("convertGo"));
    go->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:6px 14px;}").arg(Database::fillUnder(accent()).name()));
    connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel, false); });
    connect(go, &QPushButton::clicked, go, [go] { AppDialog::close(go, true); });
    AppDialogShellOptions options;
    options.actions = {cancel, go};
    options.maxWidth = 420;
    const std::optional<bool> answer = co_await AppDialog::showAppDialog<bool>(
        this, accent(), Glyphs::currencyExchange, QStringLiteral("تبدیل به فاکتور رسمی"), body, options);
    if (!self || !ctrl || !answer || !*answer || !isVisible()) co_return false;
    if (ctrl->dirty()) {
        const bool stored = co_await _save();
        if (!self || !ctrl || !stored) co_return false;
    }
    // After the save: the seed carries the saved values.
    const Json seed = FastInvoices::conversionSeed(*ctrl, *m_in.data, m_in.mode);
    Navigator* nav = PageKit::navigatorOf(this);
    if (!nav) co_return false;
    nav->push(new _BuySellFactorsListState(AccBuySellFactorsList{.mode = _officialMode(), .seed = seed}));
    co_return true;
}
