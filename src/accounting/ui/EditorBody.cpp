// The shared body of the invoice editors: its making, the controller it
// follows, the text style and units its cells use, and the description row.
// Its header, counterparty, rows, totals and dialogs are in the EditorBody*
// files beside it.
#include "accounting/ui/EditorBody.h"
#include "widgets/ThemeRules.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/PersonSearchField.h"
#include "widgets/AppFonts.h"
#include "widgets/JalaliDateField.h"
#include "widgets/SaveActionButton.h"

#include <QApplication>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

namespace {

QString fieldText(JsonView record, const char* key) { return JsonFields::anyTextOf(record, key); }

} // namespace

QWidget* EditorRowKinds::indexCell(EditorRow* view) { return view->number; }

EditorBody::EditorBody(QWidget* page, InvoiceController* ctrl, std::shared_ptr<Json> data, QString mode,
                       QColor accent, Look look, EditorRowKinds& kinds)
    : m_page(page), m_ctrl(ctrl), m_data(std::move(data)), m_mode(std::move(mode)), m_accent(accent), m_look(look),
      m_kinds(kinds) {}

QFont EditorBody::factorStyle(qreal pixelSize, int weight) {
    // The figure family: the editors' quantities, prices, totals and the
    // shop's phones show Persian digits whatever was typed.
    QFont font(AppFonts::persianFaNum());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    // Nearest of the four faces; a tie goes to the heavier one.
    const std::pair<int, QFont::Weight> faces[] = {
        {300, QFont::Light}, {400, QFont::Normal}, {500, QFont::Medium}, {700, QFont::Bold}};
    QFont::Weight chosen = QFont::Normal;
    int best = 10000;
    for (const auto& [value, face] : faces)
        if (std::abs(weight - value) <= best) {
            best = std::abs(weight - value);
            chosen = face;
        }
    font.setWeight(chosen);
    return font;
}

QLabel* EditorBody::plainLabel(const QString& value) {
    auto* label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

UnitCell::UnitOptions EditorBody::productUnits(const QString& productTag) {
    UnitCell::UnitOptions options;
    const std::optional<Json> product = Database::productByTag(productTag);
    const Json& units = Database::theUnits();
    for (const QString& code : Database::productUnitOptions(product.value_or(Json::object()))) {
        const auto found = units.find(code.toStdString());
        const QString name = found != units.end() ? fieldText(*found, "NamePr") : QString();
        options.emplace_back(code, name.isEmpty() ? code : name);
    }
    return options;
}

void EditorBody::markDirty() {
    if (m_ctrl) m_ctrl->markDirty();
}

void EditorBody::follow(AccInvoiceHost* host, std::function<void()> figures, std::function<void()> totals) {
    QObject::connect(m_ctrl, &InvoiceController::dirtyChanged, m_page, [this, host](bool dirty) {
        if (m_saveButton) m_saveButton->setDirty(dirty);
        if (host) host->unsavedChanged(dirty);
    });
    QObject::connect(m_ctrl, &InvoiceController::itemsChanged, m_page, std::move(figures));
    // Another editor took the tag: the cells must not outlive the rows.
    QObject::connect(m_ctrl, &QObject::destroyed, m_page, [this] {
        dropRows();
        m_page->setEnabled(false);
    });
    QObject::connect(m_ctrl, &InvoiceController::vouchersChanged, m_page, std::move(totals));
}

void EditorBody::leavePage() {
    if (QWidget* focused = QApplication::focusWidget(); focused && m_page->isAncestorOf(focused)) focused->clearFocus();
    forgetRows();
}

// --- Description -------------------------------------------------------------

void EditorBody::refreshWide() {
    if (m_dateField) m_dateField->setValue(dateText());
    auto sync = [](QLineEdit* field, const QString& value) {
        if (field && field->text() != value) field->setText(value);
    };
    sync(m_reference, m_ctrl->referenceIdText);
    if (m_personField) {
        m_personField->setInitialTag(m_ctrl->buyerTag);
        sync(m_personField->input(), m_ctrl->buyerNameText);
    }
    sync(m_phone, m_ctrl->buyerPhoneText);
    sync(m_address, m_ctrl->buyerAddressText);
    if (auto* description = m_page->findChild<QLineEdit*>(QStringLiteral("description")))
        sync(description, m_ctrl->descriptionText);
    if (auto* description = m_page->findChild<QPlainTextEdit*>(QStringLiteral("description"));
        description && description->toPlainText() != m_ctrl->descriptionText)
        description->setPlainText(m_ctrl->descriptionText);
    if (auto* toggle = m_page->findChild<QPushButton*>(QStringLiteral("descriptionToggle")))
        toggle->setText(toggleText(m_ctrl->description));
}

QString EditorBody::toggleText(bool on) const {
    if (fast()) return on ? QStringLiteral("✓ فعال") : QStringLiteral("✕ غیرفعال");
    return on ? QStringLiteral("فعال") : QStringLiteral("غیرفعال");
}

QWidget* EditorBody::descriptionRow() {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    auto* toggle = new QPushButton;
    toggle->setObjectName(QStringLiteral("descriptionToggle"));
    auto paint = [this, toggle] {
        const bool on = m_ctrl->description;
        toggle->setText(toggleText(on));
        toggle->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:6px;padding:4px 10px;}")
                                  .arg(Database::fillUnder(on ? QColor(0x43, 0xA0, 0x47) : QColor(0xE5, 0x39, 0x35))
                                           .name()));
    };
    paint();
    QObject::connect(toggle, &QPushButton::clicked, m_page, [this, paint] {
        m_ctrl->description = !m_ctrl->description;
        markDirty();
        paint();
    });
    row->addWidget(toggle);
    row->addWidget(new QLabel(QStringLiteral(": توضیحات")));
    if (fast()) {
        // Several lines: a description may run long.
        auto* field = new QPlainTextEdit(m_ctrl->descriptionText);
        field->setObjectName(QStringLiteral("description"));
        field->setTabChangesFocus(true);
        field->setLayoutDirection(Qt::RightToLeft);
        field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 12);
        QObject::connect(field, &QPlainTextEdit::textChanged, m_page, [this, field] {
            if (m_ctrl->descriptionText == field->toPlainText()) return;
            m_ctrl->descriptionText = field->toPlainText();
            markDirty();
        });
        row->addWidget(field, 1);
    } else {
        auto* field = new QLineEdit(m_ctrl->descriptionText);
        field->setObjectName(QStringLiteral("description"));
        field->setAlignment(Qt::AlignRight);
        QObject::connect(field, &QLineEdit::textEdited, m_page, [this](const QString& value) {
            m_ctrl->descriptionText = value;
            markDirty();
        });
        row->addWidget(field, 1);
    }
    return line;
}

#include "moc_EditorBody.cpp"
