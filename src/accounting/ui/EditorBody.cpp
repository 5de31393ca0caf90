// The shared body of the invoice editors: header, counterparty row, rows'
// cells and totals, in either editor's look.
#include "accounting/ui/EditorBody.h"

#include "accounting/ui/RtlTraversalPolicy.h"
#include "accounting/ui/ShrinkingLabel.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/InvoiceLogo.h"
#include "invoice/ui/InvoiceUi.h"
#include "invoice/ui/PersonSearchField.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "platform/Clock.h"
#include "widgets/AppFonts.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/JalaliDateField.h"
#include "widgets/PriceInput.h"
#include "widgets/SaveActionButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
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
    QFont font(AppFonts::persian());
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

// --- App bar -----------------------------------------------------------------

QWidget* EditorBody::appBar(int height, QHBoxLayout*& row) {
    auto* bar = new QWidget;
    bar->setFixedHeight(height);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    QColor tint = m_accent;
    tint.setAlpha(40);
    palette.setColor(QPalette::Window, tint);
    bar->setPalette(palette);
    row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    return bar;
}

void EditorBody::addTitle(QHBoxLayout* row, const QString& text) {
    row->addStretch(1);
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(m_accent.name()));
    row->addWidget(title);
    row->addStretch(1);
}

QPushButton* EditorBody::pdfButton(std::function<void()> exportPdf) {
    auto* pdf = new QPushButton(QStringLiteral("خروجی PDF"));
    pdf->setObjectName(QStringLiteral("pdf"));
    pdf->setToolTip(AppShortcuts::shortcutTooltip(QStringLiteral("خروجی PDF")));
    pdf->setFocusPolicy(Qt::NoFocus);
    pdf->setStyleSheet(QStringLiteral("QPushButton{color:#1E88E5;border:none;}"));
    QObject::connect(pdf, &QPushButton::clicked, m_page, std::move(exportPdf));
    return pdf;
}

SaveActionButton* EditorBody::makeSaveButton(std::function<void()> save) {
    m_saveButton = new SaveActionButton(m_ctrl && m_ctrl->dirty(), std::move(save));
    m_saveButton->setObjectName(QStringLiteral("save"));
    return m_saveButton;
}

// --- Header ------------------------------------------------------------------

QWidget* EditorBody::header(Header parts) {
    m_headerRefreshed = std::move(parts.refreshed);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("invoiceHeader"));
    auto* row = new QHBoxLayout(header);
    // Right block: the logo at the edge, the title 40 to its left.
    auto* titleSide = new QWidget;
    auto* titleLine = new QHBoxLayout(titleSide);
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("logo"));
    auto* title = new QLabel(parts.title);
    if (!parts.titleName.isEmpty()) title->setObjectName(parts.titleName);
    if (fast()) {
        titleLine->addWidget(m_logo, 0, Qt::AlignTop);
        titleLine->addSpacing(40);
        title->setFont(factorStyle(14, 700));
        title->setStyleSheet(QStringLiteral("color:%1;").arg(m_accent.name()));
        titleLine->addWidget(title, 0, Qt::AlignTop);
    } else {
        m_logo->setAlignment(Qt::AlignCenter);
        InvoiceLogo::showBusinessLogo(m_logo, 60);
        titleLine->addWidget(m_logo);
        titleLine->addSpacing(40);
        title->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;font-size:14px;").arg(m_accent.name()));
        titleLine->addWidget(title);
    }
    titleLine->addStretch(1);
    row->addWidget(titleSide, 3);
    // Middle block: the business's title and description.
    const Json& job = Database::mainCTRL().jobSpec();
    if (fast()) {
        auto* business = new QWidget;
        auto* businessLines = new QVBoxLayout(business);
        auto* businessTitle = plainLabel(fieldText(job, "Title"));
        businessTitle->setFont(factorStyle(16, 700));
        auto* businessText = plainLabel(fieldText(job, "Description"));
        businessText->setFont(factorStyle(13, 300));
        businessLines->addWidget(businessTitle);
        businessLines->addWidget(businessText);
        row->addWidget(business, 2);
    } else {
        row->addWidget(plainLabel(fieldText(job, "Title") + QStringLiteral("\n") + fieldText(job, "Description")), 2);
    }
    // Left block: number (and reference), date, time.
    auto* left = new QWidget;
    auto* lines = new QVBoxLayout(left);
    lines->setSpacing(4);
    auto* numberLine = new QHBoxLayout;
    numberLine->addWidget(new QLabel(QStringLiteral("شماره فاکتور: ")));
    m_number = new QLabel;
    m_number->setObjectName(QStringLiteral("number"));
    if (fast()) m_number->setStyleSheet(QStringLiteral("font-weight:bold;"));
    numberLine->addWidget(m_number);
    if (parts.withReference) {
        numberLine->addWidget(new QLabel(QStringLiteral("مرجع : ")));
        m_reference = new QLineEdit(m_ctrl->referenceIdText);
        m_reference->setObjectName(QStringLiteral("reference"));
        m_reference->setFixedWidth(70);
        m_reference->setAlignment(Qt::AlignCenter);
        QObject::connect(m_reference, &QLineEdit::textEdited, m_page, [this](const QString& value) {
            m_ctrl->referenceIdText = value;
            markDirty();
        });
        numberLine->addWidget(m_reference);
    }
    numberLine->addStretch(1);
    lines->addLayout(numberLine);

    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(new QLabel(QStringLiteral("تاریخ: ")));
    JalaliDateField::Options dateOptions;
    dateOptions.value = dateText();
    dateOptions.accent = m_accent;
    dateOptions.onChanged = [this](const QString& value) { setInvoiceDate(value); };
    m_dateField = new JalaliDateField(dateOptions);
    m_dateField->setObjectName(parts.dateName);
    m_dateField->setMaximumWidth(190);
    dateLine->addWidget(m_dateField);
    dateLine->addStretch(1);
    lines->addLayout(dateLine);

    auto* timeLine = new QHBoxLayout;
    m_time = new QLabel;
    m_time->setObjectName(QStringLiteral("time"));
    if (fast()) m_time->setFont(factorStyle(12, 300));
    timeLine->addWidget(m_time);
    const QColor tone = m_accent;
    auto* clock = new GlyphButton(Glyphs::schedule, 20, [tone] { return tone; });
    clock->setObjectName(QStringLiteral("pickTime"));
    QObject::connect(clock, &QAbstractButton::clicked, m_page, [this] { pickTime(); });
    timeLine->addWidget(clock);
    timeLine->addStretch(1);
    lines->addLayout(timeLine);
    if (parts.lastLine) lines->addWidget(parts.lastLine());
    row->addWidget(left, 3);
    refreshHeader();
    return header;
}

void EditorBody::refreshHeader() {
    if (m_number) m_number->setText(AmountText::localizeDigits(QString::number(m_ctrl ? m_ctrl->number : 0)));
    if (m_time) m_time->setText(QStringLiteral("ساعت: ") + AmountText::localizeDigits(timeText()));
    if (m_dateField && m_dateField->value() != dateText()) m_dateField->setValue(dateText());
    // The logo file may come or go between redraws.
    if (m_logo && fast()) InvoiceLogo::showBusinessLogo(m_logo, 60);
    if (m_headerRefreshed) m_headerRefreshed();
}

qint64 EditorBody::moment() const {
    const Json& data = *m_data;
    if (data.contains("CreateDate") && data["CreateDate"].is_number()) return data["CreateDate"].get<qint64>();
    return Clock::current().nowMillis();
}

void EditorBody::setMoment(qint64 millis) {
    (*m_data)["CreateDate"] = millis;
    markDirty();
    refreshHeader();
}

QString EditorBody::dateText() const {
    return JalaliDates::formatJalali(Jalali::fromGregorian(QDateTime::fromMSecsSinceEpoch(moment()).date()));
}

QString EditorBody::timeText() const {
    return QDateTime::fromMSecsSinceEpoch(moment()).time().toString(QStringLiteral("HH:mm:ss"));
}

void EditorBody::setInvoiceDate(const QString& value) {
    const std::optional<JalaliDate> date = JalaliDates::parseJalali(value);
    if (!date) return;
    const QTime before = QDateTime::fromMSecsSinceEpoch(moment()).time();
    const QDateTime after(Jalali::toGregorian(*date), QTime(before.hour(), before.minute(), before.second(), 0));
    if (after.toMSecsSinceEpoch() == moment()) return;
    setMoment(after.toMSecsSinceEpoch());
}

void EditorBody::setInvoiceTime(int hour, int minute, int second) {
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(moment());
    setMoment(QDateTime(before.date(), QTime(hour, minute, second, 0)).toMSecsSinceEpoch());
}

QCoro::Task<void> EditorBody::pickTime() {
    // The body lives as long as its page.
    QPointer<QWidget> page(m_page);
    EditorBody* body = this;
    QCoro::Task<std::optional<QVariant>> shown =
        EditorParts::showTimePicker(m_page, m_accent, [page, body](int hour, int minute, int second) {
            if (page) body->setInvoiceTime(hour, minute, second);
        });
    co_await std::move(shown);
}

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
                                  .arg(on ? QStringLiteral("#43A047") : QStringLiteral("#E53935")));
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

// --- Rows --------------------------------------------------------------------

QWidget* EditorBody::itemsTable(const std::function<void(QHBoxLayout* strip)>& besideAdd) {
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("itemsTable"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    m_addButton = new QPushButton(QStringLiteral("افزودن کالا  (Ctrl+N)"));
    m_addButton->setObjectName(QStringLiteral("addItem"));
    m_addButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:6px 12px;}"
                                              "QPushButton:focus{border:2px solid #FFB300;}")
                                   .arg(m_accent.name()));
    QObject::connect(m_addButton, &QPushButton::clicked, m_page, [this] { addItem(); });
    strip->addWidget(m_addButton);
    if (besideAdd) besideAdd(strip);
    strip->addStretch(1);
    column->addLayout(strip);
    rebuildRows();
    return table;
}

void EditorBody::addItem() {
    if (!m_ctrl) return;
    m_ctrl->addItem();
    rebuildRows();
    const int last = rowCount() - 1;
    QTimer::singleShot(0, m_page, [this, last] {
        if (EditorRow* view = row(last)) m_kinds.focusNewRow(view);
    });
}

EditorRow* EditorBody::row(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[std::size_t(index)] : nullptr;
}

int EditorBody::indexOfRow(const QString& rowTag) const {
    if (!m_ctrl) return -1;
    for (int i = 0; i < int(m_ctrl->items.size()); ++i)
        if (m_ctrl->items[std::size_t(i)].tag == rowTag) return i;
    return -1;
}

void EditorBody::scheduleRebuildRows() {
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, m_page, [this] {
        if (m_rebuildQueued) rebuildRows(); // else rebuilt meanwhile
        m_kinds.rebuildSettled();
    });
}

void EditorBody::rebuildRows() {
    if (!m_rowsLayout || !m_ctrl) return;
    m_rebuildQueued = false;
    // At once: the old cells point into the rows the controller may just
    // have moved, and must not hear another notice.
    std::vector<EditorRow*> old;
    old.swap(m_rows);
    // The focus leaves the old cells while they are whole: the search
    // picker of a product cell still hears it.
    for (EditorRow* view : old)
        DiscountCell::forgetRowsUnder(view);
    if (QWidget* focused = QApplication::focusWidget())
        for (EditorRow* view : old)
            if (view->isAncestorOf(focused)) {
                focused->clearFocus();
                break;
            }
    for (EditorRow* view : old)
        delete view;
    for (int i = 0; i < int(m_ctrl->items.size()); ++i) {
        EditorRow* view = buildRow(i);
        m_rowsLayout->addWidget(view);
        view->show();
        m_rows.push_back(view);
    }
    m_kinds.rowsRebuilt();
}

void EditorBody::refreshRows() {
    if (!m_ctrl) return;
    if (rowCount() != int(m_ctrl->items.size())) {
        scheduleRebuildRows();
        return;
    }
    for (int i = 0; i < rowCount(); ++i) {
        EditorRow* view = m_rows[std::size_t(i)];
        const InvoiceItem& item = m_ctrl->items[std::size_t(i)];
        view->total->setText(AmountText::formatShown(item.totalPrice));
        view->finalPrice->setText(AmountText::formatShown(item.finalPrice));
        m_kinds.rowRefreshed(i, view);
    }
}

void EditorBody::dropRows() {
    std::vector<EditorRow*> old;
    old.swap(m_rows);
    for (EditorRow* view : old)
        delete view;
}

void EditorBody::forgetRows() { std::vector<EditorRow*>().swap(m_rows); }

EditorRow* EditorBody::buildRow(int index) {
    EditorRow* view = m_kinds.newRow();
    view->index = index;
    view->setObjectName(QStringLiteral("row%1").arg(index));
    auto* line = new QHBoxLayout(view);
    if (fast()) line->setContentsMargins(0, 4, 0, 0);
    else line->setContentsMargins(0, 2, 0, 2);
    for (const QString& key : EditorParts::columnKeys())
        line->addWidget(cell(key, index, view), m_kinds.columnFlex(key));
    m_kinds.rowBuilt(view);
    for (QLabel* figure : {view->total, view->finalPrice})
        figure->setFont(factorStyle(14, 500));
    return view;
}

QWidget* EditorBody::cell(const QString& key, int index, EditorRow* view) {
    if (key == QLatin1String("Index")) {
        view->number = plainLabel(AmountText::localizeDigits(QString::number(index + 1)));
        view->number->setStyleSheet(QStringLiteral("color:%1;").arg(m_accent.name()));
        return m_kinds.indexCell(view);
    }
    if (key == QLatin1String("Product")) return m_kinds.productCell(index, view);
    if (key == QLatin1String("Quantity")) return quantityCell(index, view);
    if (key == QLatin1String("Unit")) return view->unit = unitCell(index);
    if (key == QLatin1String("Price")) return priceCell(index, view);
    if (key == QLatin1String("Discount")) return discountCell(index, view);
    auto* label = plainLabel(QString());
    if (key == QLatin1String("Total Price")) view->total = label;
    else view->finalPrice = label;
    return label;
}

QWidget* EditorBody::quantityCell(int index, EditorRow* view) {
    const InvoiceItem& item = m_ctrl->items[std::size_t(index)];
    const QString rowTag = item.tag;
    auto* cell = new QWidget;
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    view->plus = new QPushButton(QStringLiteral("+"));
    view->plus->setObjectName(QStringLiteral("plus"));
    view->minus = new QPushButton(QStringLiteral("−"));
    view->minus->setObjectName(QStringLiteral("minus"));
    // The editor hears keys on the buttons: what is typed there goes over
    // the quantity.
    for (QPushButton* button : {view->plus, view->minus}) {
        button->installEventFilter(m_page);
        button->setFixedWidth(22);
        button->setFlat(true);
        if (fast()) button->setStyleSheet(QStringLiteral("color:%1;").arg(m_accent.name()));
    }
    if (!fast()) view->minus->setFocusPolicy(Qt::ClickFocus);
    view->quantity = new QLineEdit(item.quantityText);
    view->quantity->setObjectName(QStringLiteral("quantity"));
    view->quantity->setValidator(priceInputFormatters());
    view->quantity->setPlaceholderText(QStringLiteral("۰"));
    view->quantity->setAlignment(Qt::AlignCenter);
    if (fast()) view->quantity->setFont(factorStyle(14, 500));
    QLineEdit* field = view->quantity;
    QObject::connect(field, &QLineEdit::textEdited, m_page, [this, rowTag](const QString& typed) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& row = m_ctrl->items[std::size_t(i)];
        row.quantityText = typed;
        row.quantity = AmountText::parseAmount(typed);
        m_ctrl->recalculate(i);
        m_kinds.quantityChanged(i);
    });
    if (fast())
        QObject::connect(field, &QLineEdit::returnPressed, m_page,
                         [this, field] { RtlTraversalPolicy::move(m_page, field, true); });
    field->installEventFilter(m_page);
    auto step = [this, field, rowTag](int by) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& row = m_ctrl->items[std::size_t(i)];
        if (by < 0 && row.quantity <= 0) return;
        row.quantity = std::max(row.quantity + by, 0.0);
        row.quantityText = m_kinds.quantityText(row.quantity);
        field->setText(row.quantityText);
        m_ctrl->recalculate(i);
        m_kinds.quantityChanged(i);
    };
    QObject::connect(view->plus, &QPushButton::clicked, m_page, [step] { step(1); });
    QObject::connect(view->minus, &QPushButton::clicked, m_page, [step] { step(-1); });
    // Right to left: plus at the right, minus at the left.
    line->addWidget(view->plus);
    line->addWidget(field, 1);
    line->addWidget(view->minus);
    return cell;
}

QWidget* EditorBody::unitCell(int index) {
    const InvoiceItem& item = m_ctrl->items[std::size_t(index)];
    const QString rowTag = item.tag;
    const UnitCell::UnitOptions options = m_kinds.unitOptions(index);
    return new UnitCell(item.unit, options, m_accent, [this, rowTag, options](std::optional<QString> chosen) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        m_ctrl->items[std::size_t(i)].unit = m_kinds.unitOf(chosen, options);
        markDirty();
    });
}

QWidget* EditorBody::priceCell(int index, EditorRow* view) {
    if (QWidget* own = m_kinds.priceCell(index, view)) return own;
    const QString rowTag = m_ctrl->items[std::size_t(index)].tag;
    auto* field = new QLineEdit(m_ctrl->items[std::size_t(index)].priceText);
    field->setObjectName(QStringLiteral("price"));
    field->setValidator(priceInputFormatters());
    field->setPlaceholderText(QStringLiteral("قیمت"));
    field->setAlignment(Qt::AlignCenter);
    if (fast()) field->setFont(factorStyle(14, 500));
    QObject::connect(field, &QLineEdit::textEdited, m_page, [this, rowTag](const QString& typed) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& row = m_ctrl->items[std::size_t(i)];
        row.priceText = typed;
        row.price = AmountText::parseAmount(typed);
        m_ctrl->recalculate(i);
    });
    view->price = field;
    return field;
}

QWidget* EditorBody::discountCell(int index, EditorRow* view) {
    InvoiceItem& item = m_ctrl->items[std::size_t(index)];
    const QString rowTag = item.tag;
    DiscountCell::Options options;
    options.accent = m_accent;
    options.onChanged = [this, rowTag] {
        if (const int i = indexOfRow(rowTag); i >= 0) m_ctrl->recalculate(i);
    };
    // Tab out of the last row's percent goes to the add-row button.
    options.onTabOut = [this, rowTag] {
        if (m_ctrl->items.empty() || m_ctrl->items.back().tag != rowTag) return false;
        m_addButton->setFocus(Qt::TabFocusReason);
        return true;
    };
    auto* cell = new DiscountCell(&item, options);
    view->discount = cell;
    return cell;
}

QWidget* EditorBody::narrowCell(int index, const std::function<QWidget*(int index, EditorRow* view)>& build) {
    if (!m_ctrl || index < 0 || index >= int(m_ctrl->items.size())) return nullptr;
    EditorRow* view = m_kinds.newRow();
    QWidget* cell = build(index, view);
    view->setParent(cell);
    view->hide();
    return cell;
}

QWidget* EditorBody::narrowUnitCell(int index) {
    if (!m_ctrl || index < 0 || index >= int(m_ctrl->items.size())) return nullptr;
    return unitCell(index);
}

// --- Totals ------------------------------------------------------------------

int EditorBody::totalsFlex() const {
    return InvoiceTotalsTable::totalsFlex(m_page->window() ? m_page->window()->width() : m_page->width());
}

void EditorBody::fitTotals() {
    if (!m_totalsRow || !m_totalsPart || !m_paymentsPart) return;
    const int flex = totalsFlex();
    m_totalsRow->setStretchFactor(m_totalsPart, flex);
    m_totalsRow->setStretchFactor(m_paymentsPart, 12 - flex);
}

QWidget* EditorBody::totals(Totals parts) {
    m_totals = std::move(parts);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("totals"));
    auto* row = new QHBoxLayout(card);
    m_totalsRow = row;
    if (fast()) {
        // Right to left: the vouchers first (at the right), the totals at the left.
        row->addWidget(paymentsPartOf(m_totals), 12 - totalsFlex(), Qt::AlignTop);
        row->addWidget(totalsPartOf(m_totals), totalsFlex(), Qt::AlignTop);
    } else {
        row->setAlignment(Qt::AlignTop);
        row->addWidget(totalsPartOf(m_totals), totalsFlex(), Qt::AlignTop);
        row->addWidget(paymentsPartOf(m_totals), 12 - totalsFlex(), Qt::AlignTop);
    }
    return card;
}

QWidget* EditorBody::totalsPartOf(const Totals& parts) {
    m_totalsPart = new QWidget;
    m_totalsPart->setObjectName(QStringLiteral("totalsPart"));
    auto* totals = new QVBoxLayout(m_totalsPart);
    auto* gridHolder = new QWidget;
    m_totalsGrid = new QGridLayout(gridHolder);
    m_totalsGrid->setSpacing(0);
    totals->addWidget(gridHolder);
    auto* wordsRow = new QHBoxLayout;
    m_moneyUnit = new FactorMoneyUnitButton(*m_ctrl, m_accent, parts.moneyUnitChanged);
    wordsRow->addWidget(m_moneyUnit);
    if (fast()) {
        m_words = new QLabel;
    } else {
        m_words = new ShrinkingLabel(QString(), 13, 7);
        m_words->setFont(factorStyle(13, 500));
    }
    m_words->setObjectName(QStringLiteral("words"));
    m_words->setAlignment(Qt::AlignCenter);
    wordsRow->addWidget(m_words, 1);
    totals->addLayout(wordsRow);
    m_moneyWarning = new FactorMoneyUnitWarning(*m_ctrl);
    totals->addWidget(m_moneyWarning);
    return m_totalsPart;
}

QWidget* EditorBody::paymentsPartOf(const Totals& parts) {
    m_paymentsPart = new QWidget;
    m_paymentsPart->setObjectName(QStringLiteral("paymentsPart"));
    auto* payments = new QVBoxLayout(m_paymentsPart);
    m_voucherButton = new QPushButton(parts.voucherCaption);
    m_voucherButton->setObjectName(QStringLiteral("addVoucher"));
    if (fast())
        // Disabled it must look so: its own colour would hide it.
        m_voucherButton->setStyleSheet(QStringLiteral("QPushButton{color:%1;} QPushButton:disabled{color:%2;}")
                                           .arg(m_accent.name(), AppTheme::current().outline().name()));
    if (!parts.noVouchers.isEmpty()) {
        m_voucherButton->setEnabled(false);
        m_voucherButton->setToolTip(parts.noVouchers);
    } else {
        QObject::connect(m_voucherButton, &QPushButton::clicked, m_page, [this] { m_totals.showVoucher(std::nullopt); });
    }
    payments->addWidget(m_voucherButton, 0, fast() ? Qt::AlignRight : Qt::AlignHCenter);
    auto* lines = new QWidget;
    m_voucherLines = new QVBoxLayout(lines);
    m_voucherLines->setContentsMargins(0, 0, 0, 0);
    payments->addWidget(lines);
    if (parts.morePayments) parts.morePayments(payments);
    payments->addStretch(1);
    return m_paymentsPart;
}

QCoro::Task<void> EditorBody::editDiscount(std::function<void()> changed) {
    QPointer<QWidget> page(m_page);
    const bool edited = co_await showFactorDiscountDialog(m_page, *m_ctrl, m_accent);
    if (page && edited) changed();
}

QCoro::Task<void> EditorBody::editVat(std::function<void()> changed) {
    QPointer<QWidget> page(m_page);
    const bool edited = co_await showFactorVatDialog(m_page, *m_ctrl, m_accent);
    if (page && edited) changed();
}

void EditorBody::refreshTotals(const std::vector<InvoiceTotalsTable::Line>& lines) {
    if (!m_totalsGrid || !m_ctrl) return;
    while (QLayoutItem* item = m_totalsGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int line = 0;
    const QString border = QStringLiteral("font-weight:bold;border:1px solid #BDBDBD;padding:2px;");
    for (const InvoiceTotalsTable::Line& entry : lines) {
        QLabel* amount = nullptr;
        if (fast()) {
            amount = plainLabel(AmountText::localizeDigits(entry.amount));
            amount->setStyleSheet(border);
        } else {
            // Large amounts get smaller to stay whole in their cell.
            amount = new ShrinkingLabel(AmountText::localizeDigits(entry.amount), 13, 8);
            amount->setFont(factorStyle(13, 700));
            amount->setStyleSheet(QStringLiteral("border:1px solid #BDBDBD;padding:2px;"));
        }
        amount->setObjectName(QStringLiteral("amount%1").arg(line));
        QWidget* label = nullptr;
        if (entry.control == InvoiceTotalsTable::Control::none) {
            auto* plain = plainLabel(entry.label);
            plain->setStyleSheet(border);
            label = plain;
        } else {
            const QString sign = entry.addIcon ? (fast() ? QStringLiteral(" +") : QStringLiteral("+ ")) : QString();
            auto* button = new QPushButton(fast() ? entry.label + sign : sign + entry.label);
            QColor tint = m_accent;
            tint.setAlpha(fast() ? 50 : 45);
            button->setStyleSheet(QStringLiteral("QPushButton{border:%1px solid %2;background:%3;padding:2px;}")
                                      .arg(fast() ? 2 : 1)
                                      .arg(m_accent.name(), tint.name(QColor::HexArgb)));
            const InvoiceTotalsTable::Control control = entry.control;
            QObject::connect(button, &QPushButton::clicked, m_page, [this, control] { m_totals.control(control); });
            label = button;
        }
        label->setObjectName(QStringLiteral("label%1").arg(line));
        // Right to left: the first column stands at the right.
        m_totalsGrid->addWidget(fast() ? label : amount, line, 0);
        m_totalsGrid->addWidget(fast() ? amount : label, line, 1);
        ++line;
    }
    m_totalsGrid->setColumnStretch(fast() ? 1 : 0, 1);
    const InvoiceTotalsTable::Words words = InvoiceTotalsTable::remainingInWords(*m_ctrl);
    QFont font = m_words->font();
    font.setStrikeOut(words.struck);
    m_words->setFont(font);
    m_words->setText(words.text);
    m_words->setStyleSheet(QStringLiteral("color:%1;").arg(m_accent.name()));
    m_moneyUnit->refresh();
    m_moneyWarning->refresh();
    refreshVoucherLines();
}

void EditorBody::refreshVoucherLines() {
    if (!m_voucherLines || !m_ctrl) return;
    while (QLayoutItem* item = m_voucherLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString unit = Database::factorMoneyUnitLabel(Json(m_ctrl->factorMoneyUnit.toStdString()));
    for (int i = 0; i < int(m_ctrl->vouchers.size()); ++i) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        const QString shown =
            AmountText::localizeDigits(m_ctrl->vouchers[std::size_t(i)].toDisplayLine(i + 1, unit, m_mode));
        auto edit = [&] {
            auto* button = new QPushButton(QStringLiteral("✎"));
            button->setObjectName(QStringLiteral("voucherLine%1").arg(i));
            button->setFlat(true);
            button->setStyleSheet((fast() ? QStringLiteral("color:%1;") : QStringLiteral("QPushButton{color:%1;}"))
                                      .arg(m_accent.name()));
            QObject::connect(button, &QPushButton::clicked, m_page, [this, i] { m_totals.showVoucher(i); });
            row->addWidget(button);
        };
        if (fast()) {
            edit();
            auto* label = new QLabel(shown);
            label->setTextFormat(Qt::PlainText);
            label->setObjectName(QStringLiteral("voucherText%1").arg(i));
            row->addWidget(label, 1);
        } else {
            auto* label = new QLabel(shown);
            label->setTextFormat(Qt::PlainText);
            label->setFont(factorStyle(13, 500));
            label->setWordWrap(true);
            row->addWidget(label, 1);
            edit();
        }
        m_voucherLines->addWidget(line);
    }
}
