#include "accounting/ui/AccInvoiceDeleteDialog.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/Glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Accounting {

namespace {

const QColor kTeal(0x00, 0x89, 0x7B);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRed(0xD3, 0x2F, 0x2F);

QLabel* label(const QString& text, QWidget* parent, const QColor& colour = QColor(), bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setLayoutDirection(Qt::RightToLeft);
    // Leading: the right edge in a right-to-left label (AlignRight would mean
    // the left edge there).
    l->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QString style;
    if (colour.isValid()) style += QStringLiteral("color:%1;").arg(colour.name());
    if (bold) style += QStringLiteral("font-weight:bold;");
    l->setStyleSheet(style);
    return l;
}

Json listOf(const Json& invoice, const char* key) {
    return invoice.is_object() && invoice.contains(key) && invoice[key].is_array() ? invoice[key] : Json::array();
}

QString productLine(const Json& row) {
    const QString name = JsonFields::textOf(row, "Product", QStringLiteral("—"));
    const QString unitCode = JsonFields::anyTextOf(row, "Unit");
    const QString unit = unitCode.isEmpty() ? QString() : Database::unitLabel(unitCode);
    const Json& price = row.contains("Final Price") ? row["Final Price"] : JsonFields::field(row, "FinalPrice");
    return name + QStringLiteral("  ×") + AmountText::formatNumber(JsonFields::field(row, "Quantity")) +
           QLatin1Char(' ') + unit + QStringLiteral("  ") + AmountText::formatNumber(price.is_null() ? Json(0) : price);
}

QString voucherLine(const Json& copy) {
    const QString type = JsonFields::textOf(copy, "voucherType");
    QString kind = type;
    if (type == QLatin1String("Cash")) kind = QStringLiteral("نقدی");
    else if (type == QLatin1String("Check")) kind = QStringLiteral("چک");
    else if (type == QLatin1String("Transfer")) kind = QStringLiteral("حواله");
    else if (type == QLatin1String("POS")) kind = QStringLiteral("پوز");
    const double amount = AmountText::parseAmount(JsonFields::anyTextOf(copy, "price", QStringLiteral("0")));
    QString line = kind + QStringLiteral("  ") + AmountText::formatNumber(amount);
    if (const QString bank = JsonFields::textOf(copy, "bank"); !bank.isEmpty()) line += QStringLiteral("  ") + bank;
    return line + QStringLiteral("  ") + JsonFields::textOf(copy, "date");
}

} // namespace

QString deleteFactorTitle(const Json& invoice) {
    return QStringLiteral("حذف فاکتور #") + JsonFields::anyTextOf(invoice, "ID") + QStringLiteral(" — ") +
           JsonFields::textOf(invoice, "BuyerName");
}

DeleteFactorBody::DeleteFactorBody(const QString& mode, const Json& invoice, bool openWithChanges, QWidget* parent)
    : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    const Json rows = listOf(invoice, "Items");
    const Json vouchers = listOf(invoice, "Vouchers");
    m_warning = label(QStringLiteral("این فاکتور در برگه‌ای با تغییرات ذخیره‌نشده باز است؛ آن برگه بدون ذخیره بسته می‌شود."),
                      this, kRed, true);
    m_warning->setObjectName(QStringLiteral("unsavedWarning"));
    m_warning->setVisible(openWithChanges);
    column->addWidget(m_warning);
    if (!rows.empty()) {
        column->addWidget(label(QStringLiteral("کالاها / خدمات"), this, kTeal, true));
        for (const Json& row : rows) column->addWidget(label(productLine(row), this));
        column->addWidget(label(QStringLiteral("موجودی کالاها به حالت قبل باز می‌گردد"), this, kTeal));
    }
    if (!vouchers.empty()) {
        const bool receipt = Database::transferModeForFactor(mode) == QLatin1String("Receipt");
        column->addWidget(label(receipt ? QStringLiteral("رسیدهای دریافتی") : QStringLiteral("رسیدهای پرداختی"), this,
                                kOrange, true));
        for (const Json& copy : vouchers) column->addWidget(label(voucherLine(copy), this));
        auto* decision = new QHBoxLayout;
        decision->addWidget(label(QStringLiteral("رسیدها:"), this));
        m_deleteChip = new QPushButton(QStringLiteral("حذف رسیدها"), this);
        m_deleteChip->setObjectName(QStringLiteral("deleteVouchers"));
        m_keepChip = new QPushButton(QStringLiteral("نگه داشتن رسیدها"), this);
        m_keepChip->setObjectName(QStringLiteral("keepVouchers"));
        for (QPushButton* chip : {m_deleteChip, m_keepChip}) {
            chip->setCheckable(true);
            decision->addWidget(chip);
        }
        decision->addStretch();
        column->addLayout(decision);
        m_note = label(QString(), this);
        m_note->setObjectName(QStringLiteral("decisionNote"));
        column->addWidget(m_note);
        connect(m_deleteChip, &QPushButton::clicked, this, [this] { setDecision(true); });
        connect(m_keepChip, &QPushButton::clicked, this, [this] { setDecision(false); });
        setDecision(true);
    }
    if (rows.empty() && vouchers.empty())
        column->addWidget(label(QStringLiteral("این فاکتور آیتم یا رسیدی ندارد."), this, QColor(0x75, 0x75, 0x75)));
}

void DeleteFactorBody::setDecision(bool deleteVouchers) {
    m_deleteVouchers = deleteVouchers;
    if (!m_deleteChip) return;
    m_deleteChip->setChecked(deleteVouchers);
    m_keepChip->setChecked(!deleteVouchers);
    // Deleting a voucher takes the money it moved with it; keeping it keeps both.
    m_note->setText(deleteVouchers ? QStringLiteral("رسیدها و گردش حساب آن‌ها از لیست دریافت/پرداخت حذف می‌شوند")
                                   : QStringLiteral("رسیدها در لیست دریافت/پرداخت باقی می‌مانند\nاما لینک به فاکتور قطع می‌شود"));
    m_note->setStyleSheet(QStringLiteral("color:%1;").arg((deleteVouchers ? kRed : kOrange).name()));
}

QCoro::Task<std::optional<bool>> _showDeleteFactorDialog(QWidget* context, QString mode, Json invoice,
                                                          bool openWithChanges) {
    auto* body = new DeleteFactorBody(mode, invoice, openWithChanges);
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), QColor(0x75, 0x75, 0x75));
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* confirm = AppDialogShell::filledButton(QStringLiteral("حذف فاکتور"), QColor::fromRgba(AppDialog::kDanger));
    confirm->setObjectName(QStringLiteral("delete"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
    QObject::connect(confirm, &QPushButton::clicked, confirm,
                     [confirm, body] { AppDialog::close(confirm, QVariant(body->deleteVouchers())); });
    AppDialogShellOptions options;
    options.actions = {cancel, confirm};
    options.maxWidth = 480;
    // The card scrolls its body itself when it is taller than the window.
    const std::optional<bool> answer = co_await AppDialog::showAppDialog<bool>(
        context, QColor::fromRgba(AppDialog::kDanger), Glyphs::deleteIcon, deleteFactorTitle(invoice), body, options);
    co_return answer;
}

} // namespace Accounting

#include "moc_AccInvoiceDeleteDialog.cpp"
