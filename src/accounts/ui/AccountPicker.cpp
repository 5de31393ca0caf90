#include "accounts/ui/AccountPicker.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppFonts.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Not rounded: the picker shows the balance as it is.
QString signedText(double value) { return AmountText::formatShown(value); }

} // namespace

AccountPicker::AccountPicker(const QString& label, std::function<void(const QString&)> onChange, QWidget* parent)
    : QWidget(parent), m_combo(new QComboBox), m_onChange(std::move(onChange)) {
    m_combo->setObjectName(QStringLiteral("accountCombo"));
    AppShortcuts::passCommandKeys(m_combo);
    m_combo->setModel(new QStandardItemModel(m_combo));
    m_combo->setMinimumHeight(40);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(AccountsUi::labelled(label, m_combo));
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        auto* model = static_cast<QStandardItemModel*>(m_combo->model());
        const QStandardItem* item = model->item(index);
        if (!item || !item->isEnabled()) return;
        const QString tag = item->data(Qt::UserRole).toString();
        if (!tag.isEmpty() && !tag.startsWith(QLatin1String("__")) && m_onChange) m_onChange(tag);
    });
}

QString AccountPicker::selectedTag() const {
    return m_combo->currentIndex() < 0 ? QString() : m_combo->currentData().toString();
}

void AccountPicker::refresh(const QString& selectedTag, const QString& excludedTag) {
    const QSignalBlocker quiet(m_combo);
    auto* model = static_cast<QStandardItemModel*>(m_combo->model());
    model->clear();
    const JsonHold banks = Database::bankCTRL().view(QStringLiteral("BanksList"));
    const JsonHold boxes = Database::sandoghCTRL().view(QStringLiteral("SandoghList"));
    const QColor muted = AccountsUi::muted();
    int selectedRow = -1;
    int accounts = 0;
    const auto addGroup = [&](JsonView list, const QString& title, char32_t icon) {
        if (!list.is_array() || list.empty()) return;
        auto* header = new QStandardItem(title);
        header->setData(QStringLiteral("__") + title, Qt::UserRole);
        header->setFlags(Qt::NoItemFlags);
        QFont bold = m_combo->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 0.85);
        header->setFont(bold);
        header->setForeground(muted);
        header->setData(QString::fromUcs4(&icon, 1), Qt::UserRole + 1);
        model->appendRow(header);
        for (const JsonView account : list) {
            const QString tag = JsonFields::textOf(account, "Tag");
            const QString text = JsonFields::textOf(account, "Name") + QStringLiteral("    ") +
                                 signedText(AccountConfig::accountBalance(account)) + QLatin1Char(' ') +
                                 AccountsUi::unitName(AccountsUi::currencyOf(account));
            auto* item = new QStandardItem(text);
            item->setData(tag, Qt::UserRole);
            if (!excludedTag.isEmpty() && tag == excludedTag) {
                item->setFlags(Qt::NoItemFlags);
                item->setForeground(muted);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            model->appendRow(item);
            ++accounts;
            if (selectedRow < 0 && !selectedTag.isEmpty() && tag == selectedTag) selectedRow = model->rowCount() - 1;
        }
    };
    addGroup(banks, QStringLiteral("بانک‌ها"), kBankIcon);
    addGroup(boxes, QStringLiteral("صندوق‌ها"), kCashIcon);
    m_combo->setPlaceholderText(accounts > 0 ? QStringLiteral("انتخاب بانک یا صندوق")
                                             : QStringLiteral("هنوز بانک یا صندوقی تعریف نشده"));
    m_combo->setCurrentIndex(selectedRow);
}

#include "moc_AccountPicker.cpp"
