#include "inventory/ui/WarehouseTransferForm.h"

#include "core/Database.h"
#include "core/DataController.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"
#include "inventory/ui/InventoryPage.h"
#include "inventory/ui/InventoryShared.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/GridSearchPicker.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PriceInput.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <map>

using WarehouseService::formatQuantity;

namespace {

QString productTagOf(JsonView p) {
    return JsonFields::anyTextOf(p, "Tag");
}

QWidget* section(const QString& title, const QString& subtitle, QWidget* trailing, QVBoxLayout** body) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("formSection"));
    card->setStyleSheet(QStringLiteral("QFrame#formSection{border:1px solid %1;border-radius:16px;}")
                            .arg(LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(TextBuilders::text(title, 16, QFont::Bold, 1));
    texts->addWidget(TextBuilders::mutedText(subtitle, 12, 1));
    head->addLayout(texts, 1);
    if (trailing) head->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addLayout(head);
    *body = column;
    return card;
}

} // namespace

WarehouseTransferForm::WarehouseTransferForm(std::optional<Json> transfer, QWidget* parent)
    : QWidget(parent), m_record(std::move(transfer)) {
    setObjectName(QStringLiteral("WarehouseTransferForm"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);

    QString note;
    std::vector<std::tuple<QString, QString, QString, std::optional<Json>>> stored;
    if (m_record) {
        m_tag = productTagOf(*m_record);
        m_fromTag = WarehouseService::normalizeWarehouseTag(JsonFields::field(*m_record, "FromTag"));
        m_toTag = WarehouseService::normalizeWarehouseTag(JsonFields::field(*m_record, "ToTag"));
        m_date = JsonFields::anyTextOf(*m_record, "Date");
        note = JsonFields::anyTextOf(*m_record, "Note");
    } else {
        m_fromTag = QString::fromLatin1(WarehouseService::centralTag);
        const Json active = WarehouseService::allWarehouses(true);
        if (active.size() > 1) m_toTag = WarehouseService::normalizeWarehouseTag(JsonFields::field(active[1], "Tag"));
    }
    if (m_date.isEmpty()) m_date = JalaliDates::formatJalali(Jalali::today());

    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    auto* back = new AppBackButton;
    back->setToolTip(QStringLiteral("بازگشت"));
    back->setFocusPolicy(Qt::NoFocus);
    barRow->addWidget(back);
    TextBlock* title = TextBuilders::text(m_record ? QStringLiteral("ویرایش حواله ") +
                                                         Inventory::persian(JsonFields::anyTextOf(*m_record, "ID"))
                                                   : QStringLiteral("حواله انتقال جدید"),
                                          18, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("transfer-title"));
    title->setHorizontalAlignment(Qt::AlignHCenter);
    barRow->addWidget(title, 1);
    auto* balance = new QWidget;
    balance->setFixedWidth(back->sizeHint().width());
    barRow->addWidget(balance);
    outer->addWidget(bar);

    PageKit::Column area = Inventory::wideColumn(900);
    area.layout->setContentsMargins(16, 12, 16, 16);
    area.layout->setSpacing(14);
    outer->addWidget(area.scroll, 1);

    // Route.
    QVBoxLayout* route = nullptr;
    area.layout->addWidget(section(QStringLiteral("از کجا به کجا؟"), QStringLiteral("انبار مبدأ، انبار مقصد و تاریخ حواله"),
                                   nullptr, &route));
    m_routeRow = new QHBoxLayout;
    route->addLayout(m_routeRow);
    auto* dateRow = new QHBoxLayout;
    m_dateField = new JalaliDateField({.value = m_date,
                                       .onChanged = [this](const QString& text) { m_date = text; },
                                       .decoration = {.label = QStringLiteral("تاریخ"), .dense = true},
                                       .accent = Inventory::accent(),
                                       .showKeyHint = true});
    m_dateField->setObjectName(QStringLiteral("transfer-date"));
    dateRow->addWidget(m_dateField, 1);
    m_note = new QLineEdit(note);
    m_note->setObjectName(QStringLiteral("transfer-note"));
    m_note->setPlaceholderText(QStringLiteral("توضیحات"));
    dateRow->addWidget(m_note, 2);
    route->addLayout(dateRow);

    // Lines.
    QPushButton* addButton =
        ButtonBuilders::filledShortcutButton(QStringLiteral("ردیف جدید"), QStringLiteral("N"), QColor::fromRgba(Inventory::kAccentLight));
    addButton->setObjectName(QStringLiteral("transfer-add-line"));
    connect(addButton, &QPushButton::clicked, this, [this] { addLine(); });
    QVBoxLayout* lines = nullptr;
    area.layout->addWidget(section(QStringLiteral("کالاها"), QStringLiteral("فقط کالاهای دارای موجودی؛ خدمات جابه‌جا نمی‌شوند"),
                                   addButton, &lines));
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(10);
    lines->addLayout(m_lineRows);

    // Problems.
    m_problemsPanel = new QFrame;
    m_problemsPanel->setObjectName(QStringLiteral("transfer-problems"));
    const QColor outflow = Inventory::tones().outflow();
    m_problemsPanel->setStyleSheet(QStringLiteral("QFrame#transfer-problems{border:1px solid %1;border-radius:14px;}")
                                       .arg(outflow.name()));
    auto* problems = new QVBoxLayout(m_problemsPanel);
    TextBlock* problemsTitle = TextBuilders::text(QStringLiteral("حواله ثبت نشد"), 15, QFont::Bold, 1);
    problemsTitle->setColor(outflow);
    problems->addWidget(problemsTitle);
    m_problemsText = TextBuilders::text(QString(), 13);
    m_problemsText->setObjectName(QStringLiteral("transfer-problems-text"));
    m_problemsText->setColor(outflow);
    problems->addWidget(m_problemsText);
    m_problemsPanel->hide();
    area.layout->addWidget(m_problemsPanel);
    area.layout->addStretch(1);

    // Bottom bar.
    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("bottomBar"));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    const bool phone = LedgerUi::isPhoneWidth(this);
    QPointer<WarehouseTransferForm> self(this);
    auto* cancel = new HoldToCancelButton(
        QStringLiteral("transfer-cancel"), Inventory::tones().outflow(),
        phone ? QStringLiteral("انصراف") : QStringLiteral("انصراف (نگه دارید)"),
        QStringLiteral("برای انصراف، دکمه را نگه دارید — با ماوس یا کلید Enter"),
        [self] {
            if (self)
                if (Navigator* nav = PageKit::navigatorOf(self)) nav->pop();
        },
        [self] {
            GlassToast::showGlassToast(QStringLiteral("برای انصراف و بستن فرم، دکمه را نگه دارید — با ماوس یا کلید Enter"),
                                       {.caption = QStringLiteral("انصراف"), .context = self});
        });
    bottomRow->addWidget(cancel);
    bottomRow->addStretch(1);
    m_saveButton = ButtonBuilders::filledShortcutButton(QStringLiteral("ثبت حواله"), QStringLiteral("S"),
                                                        QColor::fromRgba(Inventory::kAccentLight));
    m_saveButton->setObjectName(QStringLiteral("transfer-save"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    bottomRow->addWidget(m_saveButton);
    outer->addWidget(bottom);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new PageShortcuts(content, {.onNew = [this] { addLine(); }, .onSave = [this] { save(); }}));

    if (m_record) {
        const Json& items = JsonFields::field(*m_record, "Items");
        if (items.is_array())
            for (const Json& item : items) {
                if (!item.is_object()) continue;
                QString lineTag = JsonFields::anyTextOf(item, "Tag");
                if (lineTag.isEmpty()) lineTag = Database::generateTag(TagPrefix::warehouseTransfer);
                Line* line = makeLine(lineTag, JsonFields::anyTextOf(item, "ProductName"),
                                      JsonFields::anyTextOf(item, "ProductTag"),
                                      formatQuantity(JsonFields::field(item, "Quantity")).remove(QLatin1Char(',')));
                line->storedQuantity = JsonFields::field(item, "Quantity");
                m_lines.push_back(line);
            }
    }
    if (m_lines.empty()) addLine(false);

    m_reload.setSingleShot(true);
    m_reload.setInterval(0);
    connect(&m_reload, &QTimer::timeout, this, &WarehouseTransferForm::reload);
    connect(&Database::productCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("ProductsList") || key == QLatin1String("Warehouses") ||
            key == QLatin1String("WarehouseTransfers"))
            m_reload.start();
    });
    reload();
    relayLines();
}

WarehouseTransferForm::~WarehouseTransferForm() {
    for (Line* line : m_lines) delete line;
}

QString WarehouseTransferForm::tag() {
    if (m_tag.isEmpty()) m_tag = Database::generateTag(TagPrefix::warehouseTransfer);
    return m_tag;
}

Json WarehouseTransferForm::otherTransfers() const {
    Json others = Json::array();
    const JsonHold all = Database::productCTRL().view(QStringLiteral("WarehouseTransfers"));
    if (all.is_array())
        for (JsonView t : all)
            if (!m_record || productTagOf(t) != m_tag) others.push_back(t.toJson());
    return others;
}

WarehouseTransferForm::Line* WarehouseTransferForm::makeLine(const QString& lineTag, const QString& name,
                                                             const QString& productTag, const QString& quantity) {
    auto* line = new Line;
    line->tag = lineTag;
    line->productTag = productTag;
    line->row = new QWidget;
    line->row->setObjectName(QStringLiteral("transfer-line"));
    auto* rowLayout = new QHBoxLayout(line->row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    line->number = TextBuilders::text(QString(), 14, QFont::Bold, 1);
    line->number->setFixedWidth(28);
    rowLayout->addWidget(line->number, 0, Qt::AlignTop);
    auto* productColumn = new QVBoxLayout;
    line->product = new QLineEdit(name);
    line->product->setObjectName(QStringLiteral("transfer-product"));
    line->product->setPlaceholderText(QStringLiteral("کالا"));
    productColumn->addWidget(line->product);
    line->availability = TextBuilders::mutedText(QString(), 12, 1);
    line->availability->setObjectName(QStringLiteral("transfer-availability"));
    productColumn->addWidget(line->availability);
    rowLayout->addLayout(productColumn, 3);
    line->quantity = new QLineEdit(quantity);
    line->quantity->setObjectName(QStringLiteral("transfer-quantity"));
    line->quantity->setPlaceholderText(QStringLiteral("مقدار"));
    line->quantity->setAlignment(Qt::AlignCenter);
    line->quantity->setValidator(priceInputFormatters());
    rowLayout->addWidget(line->quantity, 1, Qt::AlignTop);
    line->remove = ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف ردیف"),
                                              [] { return Inventory::tones().outflow(); });
    line->remove->setObjectName(QStringLiteral("transfer-remove-line"));
    rowLayout->addWidget(line->remove, 0, Qt::AlignTop);

    QPointer<WarehouseTransferForm> self(this);
    // Typed text also changes the text, whose handler redraws the marks; only
    // the first edit, which lets the stored quantity go, needs another pass.
    connect(line->quantity, &QLineEdit::textEdited, this, [this, line] {
        const bool wasStored = line->storedQuantity.has_value();
        line->storedQuantity.reset();
        if (wasStored) refreshMarks();
    });
    connect(line->quantity, &QLineEdit::textChanged, this, [this] { refreshMarks(); });
    connect(line->remove, &QAbstractButton::clicked, this, [this, line] {
        for (size_t i = 0; i < m_lines.size(); ++i)
            if (m_lines[i] == line) removeLine(int(i));
    });
    GridSearchPicker::Options options;
    options.items = m_candidates;
    options.accent = Inventory::accent();
    options.labelOf = [](const Json& p) { return JsonFields::textOf(p, "Name"); };
    options.searchTextOf = [](const Json& p) { return Inventory::searchText(p); };
    options.cellBuilder = [this](const Json& p) -> QWidget* {
        auto* row = new QWidget;
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(8, 2, 8, 2);
        r->addWidget(TextBuilders::text(JsonFields::textOf(p, "Name"), 13, QFont::Normal, 1), 1);
        const auto it = m_index.index().find(productTagOf(p));
        const Decimal q = it == m_index.index().end() ? Decimal() : WarehouseService::stockIn(it->second, m_fromTag);
        r->addWidget(TextBuilders::mutedText(Inventory::persian(formatQuantity(q)), 12, 1));
        return row;
    };
    if (InventoryPage::productFormFactory()) {
        options.createLabel = QStringLiteral("کالای جدید");
        options.createIcon = Glyphs::add;
        options.onCreateNew = [self] {
            if (!self) return;
            if (QWidget* form = InventoryPage::productFormFactory()()) PageKit::openPage(self, form);
        };
    }
    options.onSelected = [self, line](const std::optional<Json>& picked) {
        if (!self || !picked) return;
        line->productTag = productTagOf(*picked);
        self->refreshMarks();
    };
    line->picker = new GridSearchPicker(line->product, std::move(options));
    watch(line);
    return line;
}

void WarehouseTransferForm::watch(Line* line) {
    connect(line->product, &QLineEdit::textChanged, this, [this, line](const QString& text) {
        if (line->productTag.isEmpty()) return;
        const std::optional<Json> product = Database::productByTag(line->productTag);
        const QString name = product ? JsonFields::textOf(*product, "Name").trimmed() : QString();
        if (text.trimmed() != name) {
            line->productTag.clear();
            refreshMarks();
        }
    });
}

void WarehouseTransferForm::addLine(bool focus) {
    Line* line = makeLine(Database::generateTag(TagPrefix::warehouseTransfer), {}, {}, {});
    m_lines.push_back(line);
    relayLines();
    if (focus) QTimer::singleShot(0, line->product, [field = line->product] { field->setFocus(); });
}

void WarehouseTransferForm::removeLine(int index) {
    if (index < 0 || index >= int(m_lines.size()) || m_lines.size() <= 1) return;
    Line* line = m_lines[size_t(index)];
    m_lines.erase(m_lines.begin() + index);
    line->row->hide();
    line->row->deleteLater();
    // The row's fields go with it; the record of the line after the redraw.
    QTimer::singleShot(0, [line] { delete line; });
    relayLines();
}

void WarehouseTransferForm::relayLines() {
    for (Line* line : m_lines) m_lineRows->removeWidget(line->row);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line* line = m_lines[i];
        m_lineRows->addWidget(line->row);
        line->number->setText(Inventory::persian(QString::number(i + 1)));
        line->remove->setEnabled(m_lines.size() > 1);
    }
    refreshMarks();
}

void WarehouseTransferForm::swapRoute() {
    std::swap(m_fromTag, m_toTag);
    reload();
}

void WarehouseTransferForm::reload() {
    // The candidates and the stock without this transfer, worked out once per list change.
    m_candidates.clear();
    const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
    std::vector<JsonView> candidates;
    if (products.is_array())
        for (JsonView p : products)
            if (p.is_object() && Database::productTracksStock(p)) candidates.push_back(p);
    // The picker keeps its own records.
    m_candidates.reserve(candidates.size());
    for (JsonView p : candidates) m_candidates.push_back(p.toJson());
    const Json others = otherTransfers();
    if (!m_indexBuilt) {
        m_index.rebuildRecords(candidates, others);
        m_indexBuilt = true;
    } else {
        m_index.updateRecords(candidates, others);
    }
    for (Line* line : m_lines) line->picker->setItems(m_candidates);

    // The route drop-downs, drawn afresh for the current warehouses.
    if (QHBoxLayout* routeRow = m_routeRow) {
        PageKit::clearLayout(routeRow);
        auto dropdown = [this](const QString& label, const QString& current, const QString& name, bool from) {
            QList<RoundedDropdownField::Choice> choices;
            bool listed = false;
            for (const Json& w : WarehouseService::warehouseChoices(Json(current.toStdString()))) {
                const QString tag = WarehouseService::normalizeWarehouseTag(JsonFields::field(w, "Tag"));
                choices.append({JsonFields::textOf(w, "Name"), tag});
                listed = listed || tag == current;
            }
            QPointer<WarehouseTransferForm> self(this);
            auto* field = new RoundedDropdownField(
                {.value = !current.isEmpty() && listed ? QVariant(current) : QVariant(),
                 .choices = choices,
                 .onChanged =
                     [self, from](const QVariant& value) {
                         if (!self) return;
                         (from ? self->m_fromTag : self->m_toTag) =
                             WarehouseService::normalizeWarehouseTag(Json(value.toString().toStdString()));
                         self->m_reload.start();
                     },
                 .label = label,
                 .icon = Glyphs::storefront,
                 .hint = QStringLiteral("انتخاب کنید"),
                 .colour = Inventory::accent()});
            field->setObjectName(name);
            return field;
        };
        m_from = dropdown(QStringLiteral("از انبار"), m_fromTag, QStringLiteral("transfer-from"), true);
        routeRow->addWidget(m_from);
        QAbstractButton* swap = ButtonBuilders::iconButton(Glyphs::currencyExchange, QStringLiteral("جابهجایی مبدأ و مقصد"),
                                                           [] { return Inventory::accent(); });
        swap->setObjectName(QStringLiteral("transfer-swap"));
        connect(swap, &QAbstractButton::clicked, this, [this] { swapRoute(); });
        routeRow->addWidget(swap);
        m_to = dropdown(QStringLiteral("به انبار"), m_toTag, QStringLiteral("transfer-to"), false);
        routeRow->addWidget(m_to);
    }
    refreshMarks();
}

Decimal WarehouseTransferForm::quantityOf(const Line& line) const {
    return WarehouseService::lineQuantity({.quantity = line.quantity->text(), .storedQuantity = line.storedQuantity});
}

void WarehouseTransferForm::refreshMarks() {
    std::map<QString, Decimal> totals;
    for (const Line* line : m_lines)
        if (!line->productTag.isEmpty()) totals[line->productTag] = totals[line->productTag] + quantityOf(*line);
    const bool allowNegative = Database::mainCTRL().allowNegativeStock();
    const LedgerTones tone = Inventory::tones();
    const QString source = WarehouseService::warehouseName(Json(m_fromTag.toStdString()));
    for (Line* line : m_lines) {
        const Json* product = nullptr;
        for (const Json& c : m_candidates)
            if (!line->productTag.isEmpty() && productTagOf(c) == line->productTag) product = &c;
        if (!product) {
            line->shortLine = false;
            line->availability->setText(QString());
            line->availability->hide();
            line->quantity->setStyleSheet(QString());
            continue;
        }
        const auto it = m_index.index().find(line->productTag);
        const Decimal available = it == m_index.index().end() ? Decimal() : WarehouseService::stockIn(it->second, m_fromTag);
        const Decimal left = available - totals[line->productTag];
        line->shortLine = !allowNegative && WarehouseService::runsShort(available, left);
        const QString unit = Database::unitLabel(JsonFields::textOf(*product, "Unit")).trimmed();
        line->availability->setText(QStringLiteral("موجود در «") + source + QStringLiteral("»: ") +
                                    Inventory::persian(formatQuantity(available)) + QLatin1Char(' ') + unit);
        line->availability->show();
        QFont font = line->availability->font();
        font.setBold(line->shortLine);
        line->availability->setTextFont(font);
        line->availability->setColor(line->shortLine ? tone.outflow() : AppTheme::current().hint());
        line->quantity->setStyleSheet(line->shortLine ? QStringLiteral("QLineEdit{border:1px solid %1;color:%1;}")
                                                            .arg(tone.outflow().name())
                                                      : QString());
    }
}

QString WarehouseTransferForm::lineProduct(int index) const {
    return m_lines.at(size_t(index))->productTag;
}

bool WarehouseTransferForm::lineShort(int index) const {
    return m_lines.at(size_t(index))->shortLine;
}

QString WarehouseTransferForm::lineAvailability(int index) const {
    const TextBlock* text = m_lines.at(size_t(index))->availability;
    return text->isVisibleTo(this) ? text->text() : QString();
}

Json WarehouseTransferForm::record() {
    WarehouseService::TransferFields fields{
        .tag = tag(), .date = m_date, .fromTag = m_fromTag, .toTag = m_toTag, .note = m_note->text(), .lines = {}};
    for (const Line* line : m_lines)
        fields.lines.push_back({.tag = line->tag,
                                .productTag = line->productTag,
                                .productName = line->product->text(),
                                .quantity = line->quantity->text(),
                                .storedQuantity = line->storedQuantity});
    return WarehouseService::transferRecord(m_record, fields);
}

void WarehouseTransferForm::showProblems() {
    QStringList shown;
    for (const QString& p : m_problems) shown << QStringLiteral("• ") + p;
    m_problemsText->setText(shown.join(QLatin1Char('\n')));
    m_problemsPanel->setVisible(!m_problems.isEmpty());
}

QCoro::Task<void> WarehouseTransferForm::save() {
    if (m_saving) co_return;
    const Json r = record();
    QStringList problems;
    if (!JalaliDates::parseJalali(JsonFields::anyTextOf(r, "Date"))) problems << QStringLiteral("تاریخ معتبر نیست.");
    problems << WarehouseService::transferProblems(m_record ? m_tag : QString(), r);
    m_problems = problems;
    showProblems();
    if (!problems.isEmpty()) co_return;
    m_saving = true;
    m_saveButton->setEnabled(false);
    QPointer<WarehouseTransferForm> self(this);
    QCoro::Task<WriteOutcome> writing = WarehouseService::saveTransfer(r);
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    if (!outcome.isDone()) {
        // Nothing was stored: the form stays as it was, so the user may try again.
        self->m_saving = false;
        self->m_saveButton->setEnabled(true);
        GlassToast::showGlassToast(QStringLiteral("حواله ذخیره نشد: ") + outcome.reason,
                                   {.caption = QStringLiteral("ذخیره نشد"), .context = self, .kind = GlassToastKind::warning});
        co_return;
    }
    const QString text = QStringLiteral("حواله ") + JsonFields::anyTextOf(r, "ID") + QStringLiteral(" از «") +
                         WarehouseService::warehouseName(Json(self->m_fromTag.toStdString())) + QStringLiteral("» به «") +
                         WarehouseService::warehouseName(Json(self->m_toTag.toStdString())) + QStringLiteral("» ثبت شد");
    QWidget* window = self->window();
    if (Navigator* nav = PageKit::navigatorOf(self)) nav->pop();
    // A write inside a batch is not stored until the batch ends: no success yet.
    if (outcome.isStored())
        GlassToast::showGlassToast(text, {.caption = QStringLiteral("ثبت شد"), .context = window, .kind = GlassToastKind::success});
    else
        GlassToast::showGlassToast(outcome.reason, {.context = window, .kind = GlassToastKind::info});
}

#include "moc_WarehouseTransferForm.cpp"
