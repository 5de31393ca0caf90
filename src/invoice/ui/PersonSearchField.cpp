#include "invoice/ui/PersonSearchField.h"

#include "auth/UserService.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "persons/ui/Newperson.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/GridSearchPicker.h"
#include "widgets/PageKit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <utility>

namespace {
constexpr QRgb kErrorRed = 0xFFD32F2F;
constexpr QRgb kPickedGreen = 0xFF2E7D32;
constexpr char32_t kPersonSearch = 0xF106;

// Not a list reads as an empty one: iterating it gives nothing.
JsonHold personsList() {
    JsonHold list = Database::personCTRL().view(QStringLiteral("PersonsList"));
    return list.is_array() ? list : JsonHold();
}

// The picker keeps records of its own.
std::vector<Json> personItems() {
    const JsonHold list = personsList();
    std::vector<Json> items;
    items.reserve(list.size());
    for (const JsonView person : list) items.push_back(person.toJson());
    return items;
}

std::optional<Json> personByTag(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    for (const JsonView p : personsList())
        if (JsonFields::textOf(p, "Tag") == tag) return p.toJson();
    return std::nullopt;
}

const QStringList& phoneKeys() {
    static const QStringList keys{QStringLiteral("Mobiles"), QStringLiteral("Phones")};
    return keys;
}
} // namespace

std::function<QWidget*(std::optional<Json>)>& PersonSearchField::personFormFactory() {
    static std::function<QWidget*(std::optional<Json>)> factory = [](std::optional<Json> person) -> QWidget* {
        return new Newperson(std::move(person));
    };
    return factory;
}

QString PersonSearchField::personName(const Json& person) {
    return (JsonFields::textOf(person, "Name") + QLatin1Char(' ') + JsonFields::textOf(person, "Family")).trimmed();
}

QString PersonSearchField::searchTextOf(const Json& person) {
    QStringList parts{personName(person), JsonFields::anyTextOf(person, "ID")};
    parts << SearchableInvoiceFields::personContactOptions(person, phoneKeys());
    return parts.join(QLatin1Char(' '));
}

PersonSearchField::PersonSearchField(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)),
      m_accent(QColor::fromRgba(Database::modeFactorColor(m_options.mode))) {
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);

    const bool mayManage = UserService::can(QStringLiteral("people.persons"));
    if (mayManage) {
        m_edit = new GlyphButton(Glyphs::edit, 16, [accent = m_accent] { return accent; });
        m_edit->setObjectName(QStringLiteral("person-edit"));
        m_edit->setToolTip(QStringLiteral("ویرایش"));
        m_edit->setFixedSize(28, 28);
        connect(m_edit, &QAbstractButton::clicked, this, [this] { editSelected(); });
        row->addWidget(m_edit);
    }
    m_input = new QLineEdit(m_options.text);
    m_input->setObjectName(QStringLiteral("person-search"));
    m_input->setFont(ElementStyle::font(16, QFont::Bold));
    m_input->installEventFilter(this);
    row->addWidget(m_input, 1);
    m_label = new QLabel(labelText());
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(ElementStyle::font(13));
    row->addWidget(m_label);
    m_hint = new QLabel(QStringLiteral("از لیست انتخاب کنید"));
    m_hint->setFont(ElementStyle::font(10));
    m_hint->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    column->addWidget(m_hint);

    GridSearchPicker::Options picker;
    picker.labelOf = personName;
    picker.searchTextOf = searchTextOf;
    picker.cellBuilder = [this](const Json& p) { return personCell(p); };
    picker.accent = m_accent;
    if (mayManage) {
        picker.createLabel = QStringLiteral("افزودن طرف حساب جدید");
        picker.createIcon = Glyphs::personAdd;
        picker.onCreateNew = [this] { createNew(); };
    }
    picker.onSelected = [this](const std::optional<Json>& person) {
        if (person) {
            m_selected = *person;
            pickPerson(*person);
        }
        SearchableInvoiceFields::focusNextAfterPick(m_input);
    };
    m_picker = new GridSearchPicker(m_input, std::move(picker));
    reloadItems();
    connect(&Database::personCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key != QLatin1String("PersonsList")) return;
        reloadItems();
        restyle();
    });
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_options.onTextChanged) m_options.onTextChanged(text);
        restyle();
    });
    resolveInitialSelection();
    restyle();
    // A new invoice's field is made before its page is on screen.
    m_focusWhenShown = m_options.autofocus;
}

QString PersonSearchField::labelText() const {
    if (!m_options.label.isEmpty()) return m_options.label;
    return Database::isSellSideMode(m_options.mode) ? QStringLiteral("نام خریدار:") : QStringLiteral("نام فروشنده:");
}

bool PersonSearchField::inError() const {
    return !m_picked && !m_input->text().isEmpty();
}

void PersonSearchField::setInitialTag(const QString& tag) {
    if (tag == m_options.initialTag) return;
    m_options.initialTag = tag;
    resolveInitialSelection();
    restyle();
}

void PersonSearchField::showLinked(const QString& tag, const QString& name) {
    m_options.initialTag = tag;
    if (m_input->text() != name) m_input->setText(name);
    resolveInitialSelection();
    restyle();
}

void PersonSearchField::resolveInitialSelection() {
    if (std::optional<Json> person = personByTag(m_options.initialTag)) {
        m_selected = std::move(person);
        m_picked = true;
        return;
    }
    m_selected.reset();
    // A name the owner already held without a person is not an error.
    m_picked = !m_input->text().trimmed().isEmpty();
}

void PersonSearchField::reloadItems() {
    m_picker->setItems(personItems());
}

void PersonSearchField::pickPerson(const Json& person) {
    const Json picked = person;
    m_input->setText(personName(picked));
    m_picked = true;
    restyle();
    if (m_options.onSelected) m_options.onSelected(picked);
}

void PersonSearchField::createNew() {
    m_input->clear();
    QWidget* form = personFormFactory()(std::nullopt);
    QPointer<PersonSearchField> self(this);
    connect(form, &QObject::destroyed, this, [self] {
        if (self) SearchableInvoiceFields::refocusField(self->m_input);
    });
    PageKit::openPage(this, form);
}

void PersonSearchField::editSelected() {
    if (!m_selected || !m_picked) return;
    const QString tag = JsonFields::textOf(*m_selected, "Tag");
    QWidget* form = personFormFactory()(*m_selected);
    QPointer<PersonSearchField> self(this);
    connect(form, &QObject::destroyed, this, [self, tag] {
        if (!self) return;
        std::optional<Json> again = personByTag(tag);
        if (!again) return; // deleted in the form: nothing changes
        self->m_selected = again;
        self->m_input->setText(personName(*again));
        self->restyle();
        if (self->m_options.onSelected) self->m_options.onSelected(*again);
    });
    PageKit::openPage(this, form);
}

void PersonSearchField::restyle() {
    const bool error = inError();
    const bool focused = m_input->hasFocus();
    const QString red = QColor::fromRgba(kErrorRed).name();
    // A framed box like the other fields of the header; red while the text
    // names no one.
    const QString box = QStringLiteral("border-radius: 8px; padding: 4px 8px; background: transparent;");
    m_input->setStyleSheet(
        error ? QStringLiteral("QLineEdit { color: %1; border: 1px solid %1; border-bottom: %2px solid %1; %3 }")
                    .arg(red)
                    .arg(focused ? 2 : 1)
                    .arg(box)
              : QStringLiteral("QLineEdit { border: 1px solid %1; %3 } QLineEdit:focus { border-color: %2; }")
                    .arg(AppTheme::current().outline().name(), m_accent.name(), box));
    m_hint->setVisible(error);
    for (QAction* action : m_input->actions()) m_input->removeAction(action);
    const QIcon icon = m_picked ? ElementStyle::glyphIcon(Glyphs::checkCircle, QColor::fromRgba(kPickedGreen))
                                : ElementStyle::glyphIcon(kPersonSearch, ElementStyle::withAlpha(m_accent, 160));
    m_input->addAction(icon, QLineEdit::TrailingPosition)->setObjectName(
        m_picked ? QStringLiteral("picked") : QStringLiteral("search"));
    if (m_edit) m_edit->setVisible(m_picked && m_selected.has_value());
}

QWidget* PersonSearchField::personCell(const Json& person) const {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setFont(ElementStyle::font(13, QFont::DemiBold));
    name->setText(QFontMetrics(name->font()).elidedText(personName(person), Qt::ElideRight, 160));
    texts->addWidget(name);
    const QStringList phones = SearchableInvoiceFields::personContactOptions(person, phoneKeys());
    if (!phones.isEmpty()) {
        auto* phone = new QLabel(AmountText::localizeDigits(phones.first()));
        phone->setFont(ElementStyle::font(10.5));
        phone->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        texts->addWidget(phone);
    }
    row->addLayout(texts, 1);
    auto* id = new QLabel(QStringLiteral("#") + AmountText::localizeDigits(JsonFields::anyTextOf(person, "ID")));
    id->setFont(ElementStyle::font(10.5, QFont::DemiBold));
    id->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 5px;")
                          .arg(m_accent.name(), ElementStyle::hexWithAlpha(m_accent, 30)));
    row->addWidget(id);
    return cell;
}

bool PersonSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input) {
        if (event->type() == QEvent::FocusOut && m_selected) {
            // The tag alone: a person's record holds phone and bank numbers.
            Database::logCyan(QStringLiteral("PersonSearchField: left with person ") +
                              JsonFields::textOf(*m_selected, "Tag"));
            m_input->setText(personName(*m_selected));
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            QTimer::singleShot(0, this, [this] { restyle(); });
        if (event->type() == QEvent::Show && std::exchange(m_focusWhenShown, false))
            SearchableInvoiceFields::refocusField(m_input);
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_PersonSearchField.cpp"
