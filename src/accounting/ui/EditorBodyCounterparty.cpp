// The invoice editors' counterparty row: the person search field, and the
// phone and address with their chips offering the person's contacts.
#include "accounting/ui/EditorBody.h"

#include "invoice/InvoiceController.h"
#include "invoice/ui/PersonSearchField.h"
#include "invoice/ui/SearchableInvoiceFields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// --- Counterparty ------------------------------------------------------------

PersonSearchField* EditorBody::personField(const QString& label, bool autofocus,
                                           std::function<void(const Json&)> onSelected) {
    PersonSearchField::Options options;
    options.text = m_ctrl->buyerNameText;
    options.mode = m_mode;
    options.autofocus = autofocus;
    options.initialTag = m_ctrl->buyerTag;
    options.label = label;
    options.onSelected = std::move(onSelected);
    // A typed name is an edit too; the linked person stays.
    options.onTextChanged = [this](const QString& value) {
        if (!m_ctrl || m_ctrl->buyerNameText == value) return;
        m_ctrl->buyerNameText = value;
        markDirty();
    };
    m_personField = new PersonSearchField(options);
    m_personField->setObjectName(QStringLiteral("person"));
    return m_personField;
}

QWidget* EditorBody::contactColumn(QLineEdit*& field, QWidget*& chips, QString InvoiceController::* value,
                                   const QStringList& keys, const QString& label, const char* name,
                                   const std::optional<Json>& linked) {
    auto* column = new QWidget;
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    auto* caption = new QLabel(label);
    field = new QLineEdit(m_ctrl->*value);
    field->setObjectName(QString::fromLatin1(name));
    if (fast()) {
        line->setSpacing(8);
        caption->setFont(factorStyle(14, 600));
        field->setFrame(false);
        field->setFont(factorStyle(14, 600));
    }
    line->addWidget(caption);
    field->setAlignment(Qt::AlignRight);
    QObject::connect(field, &QLineEdit::textChanged, m_page, [this, value](const QString& now) {
        if (!m_ctrl || m_ctrl->*value == now) return;
        m_ctrl->*value = now;
        markDirty();
    });
    line->addWidget(field, 1);
    lines->addLayout(line);
    chips = new ContactChoiceChips(field, SearchableInvoiceFields::personContactOptions(linked, keys), m_accent,
                                   [this] { markDirty(); });
    chips->setObjectName(QString::fromLatin1(name) + QStringLiteral("Chips"));
    lines->addWidget(chips);
    return column;
}

QWidget* EditorBody::counterpartyRow(QWidget* nameField, const QString& objectName, const std::optional<Json>& linked) {
    auto* card = new QWidget;
    if (!objectName.isEmpty()) card->setObjectName(objectName);
    auto* row = new QHBoxLayout(card);
    row->setSpacing(16);
    row->addWidget(nameField, 1);
    row->addWidget(contactColumn(m_phone, m_phoneChips, &InvoiceController::buyerPhoneText,
                                 {QStringLiteral("Mobiles"), QStringLiteral("Phones")}, QStringLiteral("تلفن:"),
                                 "phone", linked),
                   1);
    row->addWidget(contactColumn(m_address, m_addressChips, &InvoiceController::buyerAddressText,
                                 {QStringLiteral("Addresses")}, QStringLiteral("آدرس:"), "address", linked),
                   1);
    return card;
}

void EditorBody::showContactsOf(const Json& person, bool offer) {
    const QStringList phones =
        SearchableInvoiceFields::personContactOptions(person, {QStringLiteral("Mobiles"), QStringLiteral("Phones")});
    const QStringList addresses = SearchableInvoiceFields::personContactOptions(person, {QStringLiteral("Addresses")});
    m_ctrl->buyerPhoneText = phones.value(0);
    m_ctrl->buyerAddressText = addresses.value(0);
    if (m_phone) m_phone->setText(phones.value(0));
    if (m_address) m_address->setText(addresses.value(0));
    if (auto* chips = qobject_cast<ContactChoiceChips*>(m_phoneChips)) chips->setOptions(offer ? phones : QStringList());
    if (auto* chips = qobject_cast<ContactChoiceChips*>(m_addressChips))
        chips->setOptions(offer ? addresses : QStringList());
}
