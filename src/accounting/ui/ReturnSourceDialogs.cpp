#include "accounting/ui/ReturnSourceDialogs.h"

#include "accounting/InvoiceDeletion.h"
#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/Glyphs.h"
#include "widgets/PriceInput.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace Accounting {

namespace {

QColor colourOf(const QString& mode) { return QColor::fromRgba(Database::modeFactorColor(mode)); }

QString formatted(const Decimal& value) { return AmountText::formatNumber(QString::fromStdString(value.toString())); }

} // namespace

SourceInvoiceBody::SourceInvoiceBody(QString returnMode, QWidget* parent) : QWidget(parent), m_mode(std::move(returnMode)) {
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(400);
    auto* column = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستجو بر اساس نام یا شماره فاکتور"));
    column->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setMinimumHeight(320);
    column->addWidget(m_list);
    m_empty = new QLabel(QStringLiteral("فاکتوری یافت نشد"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    connect(m_search, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Q_EMIT chosen(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Q_EMIT chosen(m_list->row(item)); });
    fill();
}

void SourceInvoiceBody::fill() {
    m_found = referenceCandidates(m_mode, m_search->text());
    m_list->clear();
    const JsonHold list = invoicesOf(referenceModeOf(m_mode));
    for (std::size_t index : m_found) {
        const JsonView record = list[index];
        m_list->addItem(QStringLiteral("#") + JsonFields::anyTextOf(record, "ID") + QStringLiteral("  ") +
                        JsonFields::textOf(record, "BuyerName") + QStringLiteral("\nمبلغ نهایی: ") +
                        AmountText::formatNumber(JsonFields::numberOf(record, "FinalValue", 0)));
    }
    m_list->setVisible(!m_found.empty());
    m_empty->setVisible(m_found.empty());
}

Json SourceInvoiceBody::recordAt(int row) const {
    const JsonHold list = invoicesOf(referenceModeOf(m_mode));
    const std::size_t index = m_found.at(static_cast<std::size_t>(row));
    return index < list.size() ? list[index].toJson() : Json();
}

SourceItemsBody::SourceItemsBody(std::vector<ReturnChoice> choices, QWidget* parent)
    : QWidget(parent), m_choices(std::move(choices)) {
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    if (m_choices.empty()) column->addWidget(new QLabel(QStringLiteral("این فاکتور قلمی ندارد"), this));
    for (const ReturnChoice& choice : m_choices) {
        Row row;
        const bool open = Decimal() < choice.returnable;
        row.tick = new QCheckBox(JsonFields::textOf(choice.row, "Product"), this);
        row.tick->setEnabled(open);
        row.status = new QLabel(open ? QStringLiteral("قابل برگشت: ") + formatted(choice.returnable) + QStringLiteral(" از ") +
                                           formatted(choice.quantity)
                                     : QStringLiteral("قبلاً به طور کامل برگشت داده شده"),
                                this);
        row.status->setStyleSheet(open ? QStringLiteral("color:#757575;") : QStringLiteral("color:#D32F2F;"));
        row.quantity = new QLineEdit(open ? formatted(choice.returnable) : QStringLiteral("0"), this);
        row.quantity->setPlaceholderText(QStringLiteral("تعداد"));
        row.quantity->setValidator(priceInputFormatters());
        row.quantity->setEnabled(false);
        QLineEdit* field = row.quantity;
        connect(row.tick, &QCheckBox::toggled, field, [field](bool on) { field->setEnabled(on); });
        column->addWidget(row.tick);
        column->addWidget(row.status);
        column->addWidget(row.quantity);
        m_rows.push_back(row);
    }
}

std::vector<std::pair<Json, Decimal>> SourceItemsBody::picked() const {
    std::vector<std::pair<Json, Decimal>> out;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].tick->isChecked()) continue;
        if (const std::optional<Decimal> quantity = pickedQuantity(m_choices[i], m_rows[i].quantity->text()))
            out.emplace_back(m_choices[i].row, *quantity);
    }
    return out;
}

QCoro::Task<std::optional<Json>> _showSourceInvoicePicker(QWidget* context, QString returnMode) {
    auto* body = new SourceInvoiceBody(returnMode);
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), colourOf(returnMode));
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
    // The list may change while the dialog is open: the record is read at the choice.
    auto chosenRecord = std::make_shared<Json>();
    QObject::connect(body, &SourceInvoiceBody::chosen, body, [body, chosenRecord](int row) {
        *chosenRecord = body->recordAt(row);
        AppDialog::close(body, QVariant(row));
    });
    AppDialogShellOptions options;
    options.actions = {cancel};
    const QString title = QStringLiteral("انتخاب فاکتور ") +
                          (returnMode == QLatin1String("AccSellReturn") ? QStringLiteral("فروش") : QStringLiteral("خرید")) +
                          QStringLiteral(" مرجع");
    const std::optional<int> row =
        co_await AppDialog::showAppDialog<int>(context, colourOf(returnMode), Glyphs::search, title, body, options);
    if (!row || chosenRecord->is_null()) co_return std::nullopt;
    Json copy = *chosenRecord;
    co_return copy;
}

QCoro::Task<std::vector<std::pair<Json, Decimal>>> _showSourceItemsPicker(QWidget* context, QString returnMode,
                                                                           Json reference, QString thisInvoiceTag,
                                                                           std::vector<ReturnRow> editorRows) {
    auto* body = new SourceItemsBody(returnChoices(reference, returnMode, thisInvoiceTag, editorRows));
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), colourOf(returnMode));
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* add = AppDialogShell::filledButton(QStringLiteral("افزودن"), colourOf(returnMode));
    add->setObjectName(QStringLiteral("add"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
    AppDialogShellOptions options;
    options.actions = {cancel, add};
    auto picked = std::make_shared<std::vector<std::pair<Json, Decimal>>>();
    QObject::connect(add, &QPushButton::clicked, body, [add, body, picked] {
        *picked = body->picked();
        AppDialog::close(add, QVariant(true));
    });
    const QString title = QStringLiteral("اقلام برگشتی از فاکتور #") + JsonFields::anyTextOf(reference, "ID");
    const std::optional<bool> added =
        co_await AppDialog::showAppDialog<bool>(context, colourOf(returnMode), Glyphs::checklist, title, body, options);
    std::vector<std::pair<Json, Decimal>> result;
    if (added && *added) result = *picked;
    co_return result;
}

} // namespace Accounting

#include "moc_ReturnSourceDialogs.cpp"
