// The accounting editor's totals: the description, the totals with the
// expenses' lines, and the expense picker and manager.
#include "accounting/ui/AccBuySellTable.h"

#include "accounting/AccountingModes.h"
#include "accounting/InvoiceExpencePicker.h"
#include "accounting/InvoiceTotalsTable.h"
#include "accounting/ui/EditorBody.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/LedgerTones.h"
#include "widgets/Glyphs.h"
#include "widgets/PriceInput.h"
#include "widgets/SaveActionButton.h"
#include "widgets/ThemeRules.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- Totals ---------------------------------------------------

QWidget* AccBuySellTableState::paymentsPart() const { return m_body->paymentsPart(); }
QLabel* AccBuySellTableState::wordsLabel() const { return m_body->wordsLabel(); }

QWidget* AccBuySellTableState::_buildTotalsSection() {
    EditorBody::Totals parts;
    const bool receive = AccountingModes::isReceiveSide(m_in.mode);
    parts.voucherCaption =
        (receive ? QStringLiteral("نحوه دریافت") : QStringLiteral("نحوه پرداخت")) + QStringLiteral(" (Ctrl+T)");
    parts.morePayments = [this](QVBoxLayout* payments) {
        auto* expenceHolder = new QWidget;
        m_expenceLines = new QVBoxLayout(expenceHolder);
        payments->addWidget(expenceHolder);
    };
    parts.control = [this](InvoiceTotalsTable::Control control) {
        if (control == InvoiceTotalsTable::Control::expences) _showExpenceManager();
    };
    return buildTotals(std::move(parts));
}

void AccBuySellTableState::refreshTotals() {
    if (!m_body->totalsGrid() || !_ctrl) return;
    m_body->refreshTotals(InvoiceTotalsTable::lines(*_ctrl, AccountingModes::isReceiveSide(m_in.mode)));
    if (m_expenceLines) {
        while (QLayoutItem* item = m_expenceLines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!_ctrl->expences.empty()) m_expenceLines->addWidget(new QLabel(QStringLiteral("هزینه‌ها")));
        const QString unit = Database::factorMoneyUnitLabel(Json(_ctrl->factorMoneyUnit.toStdString()));
        for (int i = 0; i < int(_ctrl->expences.size()); ++i) {
            const Json& expence = _ctrl->expences[std::size_t(i)];
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            auto* named = new QLabel(JsonFields::anyTextOf(expence, "Name") + QStringLiteral(": ") +
                                     AmountText::formatShown(expence.value("Amount", Json(0))) +
                                     QStringLiteral(" ") + unit);
            named->setTextFormat(Qt::PlainText);
            row->addWidget(named, 1);
            auto* edit = new QPushButton(QStringLiteral("✎"));
            edit->setObjectName(QStringLiteral("expenceLine%1").arg(i));
            edit->setFlat(true);
            connect(edit, &QPushButton::clicked, this, [this, i] { _showExpencePicker(i); });
            row->addWidget(edit);
            m_expenceLines->addWidget(line);
        }
    }
}

// --- Expenses of the invoice -----------------------------------------------------

QCoro::Task<bool> AccBuySellTableState::_showExpencePicker(std::optional<int> editIndex) {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl) co_return false;
    std::optional<Json> edited;
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->expences.size())) edited = ctrl->expences[std::size_t(*editIndex)];
    else editIndex.reset();
    auto picker = std::make_shared<InvoiceExpencePicker>(Database::expenceCTRL().get(QStringLiteral("ExpencesGroups")), edited);
    const QString unit = Database::factorMoneyUnitLabel(Json(ctrl->factorMoneyUnit.toStdString()));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("expencePicker"));
    auto* column = new QVBoxLayout(body);
    AppDialogShellOptions options;
    options.maxWidth = 480;
    if (picker->catalogueEmpty()) {
        column->addWidget(new QLabel(QStringLiteral("ابتدا از صفحه «هزینه‌ها» دسته و نوع هزینه تعریف کنید.")));
        QPushButton* ok = ButtonBuilders::filledButton(QStringLiteral("باشه"), accent());
        ok->setObjectName(QStringLiteral("expenceOk"));
        connect(ok, &QPushButton::clicked, ok, [ok] { AppDialog::close(ok); });
        options.actions = {ok};
        co_await AppDialog::showAppDialog(this, accent(), Glyphs::info, QStringLiteral("هزینه‌ای تعریف نشده"), body, options);
        co_return false;
    }
    column->addWidget(new QLabel(QStringLiteral("دسته هزینه")));
    auto* category = new QComboBox;
    category->setObjectName(QStringLiteral("expenceCategory"));
    for (const auto& [tag, name] : picker->categories())
        category->addItem(name, tag);
    column->addWidget(category);
    column->addWidget(new QLabel(QStringLiteral("نوع هزینه")));
    auto* type = new QComboBox;
    type->setObjectName(QStringLiteral("expenceType"));
    column->addWidget(type);
    auto* noTypes = new QLabel(QStringLiteral("این دسته هنوز نوع هزینه‌ای ندارد"));
    column->addWidget(noTypes);
    column->addWidget(new QLabel(QStringLiteral("مبلغ")));
    auto* amount = new QLineEdit(picker->amountText());
    amount->setObjectName(QStringLiteral("expenceAmount"));
    amount->setValidator(priceInputFormatters());
    amount->setPlaceholderText(QStringLiteral("۰"));
    amount->setAlignment(Qt::AlignCenter);
    column->addWidget(amount);
    auto* words = new QLabel;
    column->addWidget(words);
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("expenceError"));
    error->setStyleSheet(QStringLiteral("color:#E53935;"));
    column->addWidget(error);
    auto redraw = [picker, category, type, noTypes, words, error, amount, unit] {
        category->setCurrentIndex(std::max(0, category->findData(picker->shownCategory())));
        const QSignalBlocker blocker(type);
        type->clear();
        for (const auto& [tag, name] : picker->types())
            type->addItem(name, tag);
        type->setCurrentIndex(type->findData(picker->shownType()));
        type->setEnabled(!picker->types().empty());
        noTypes->setVisible(picker->types().empty());
        const double value = AmountText::parseAmount(amount->text());
        words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + unit : QString());
        error->setText(picker->error());
        error->setVisible(!picker->error().isEmpty());
    };
    connect(category, &QComboBox::activated, body, [picker, category, redraw](int index) {
        picker->chooseCategory(category->itemData(index).toString());
        redraw();
    });
    connect(type, &QComboBox::activated, body, [picker, type, redraw](int index) {
        picker->chooseType(type->itemData(index).toString());
        redraw();
    });
    connect(amount, &QLineEdit::textChanged, body, [picker, redraw](const QString& value) {
        picker->setAmountText(value);
        redraw();
    });
    // The dialog's buttons in the program's look, which follows the theme:
    // a plain button is the style's grey box in the dark theme.
    QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), accent());
    cancel->setObjectName(QStringLiteral("expenceCancel"));
    QPushButton* submit =
        ButtonBuilders::filledButton(edited ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("افزودن"), accent());
    submit->setObjectName(QStringLiteral("expenceSubmit"));
    connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
    auto submitNow = [picker, submit, redraw] {
        if (std::optional<InvoiceExpencePicker::Expence> expence = picker->submit())
            AppDialog::close(submit, QVariant::fromValue(QStringList{expence->tag, expence->name, QString::number(expence->amount, 'g', 17)}));
        else
            redraw();
    };
    connect(submit, &QPushButton::clicked, submit, submitNow);
    connect(amount, &QLineEdit::returnPressed, submit, submitNow);
    options.actions = {cancel, submit};
    options.subtitle = QStringLiteral("دسته و نوع هزینه را انتخاب کنید و مبلغ را بنویسید");
    redraw();
    const std::optional<QStringList> chosen = co_await AppDialog::showAppDialog<QStringList>(
        this, accent(), Glyphs::add, edited ? QStringLiteral("ویرایش هزینه") : QStringLiteral("افزودن هزینه به فاکتور"), body,
        options);
    if (!self || !ctrl || !chosen || chosen->size() != 3) co_return false;
    const double value = chosen->at(2).toDouble();
    if (editIndex)
        ctrl->updateExpence(*editIndex, chosen->at(1), chosen->at(0), value);
    else
        ctrl->addExpence(chosen->at(1), chosen->at(0), value);
    refreshTotals();
    co_return true;
}

QCoro::Task<void> AccBuySellTableState::_showExpenceManager() {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl) co_return;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("expenceManager"));
    auto* column = new QVBoxLayout(body);
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    column->addWidget(lines);
    auto* sum = new QLabel;
    sum->setObjectName(QStringLiteral("expenceSum"));
    column->addWidget(sum);
    auto refill = std::make_shared<std::function<void()>>();
    *refill = [self, ctrl, linesLayout, lines, sum, refill] {
        if (!self || !ctrl) return;
        while (QLayoutItem* item = linesLayout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        if (ctrl->expences.empty())
            linesLayout->addWidget(new QLabel(QStringLiteral("هنوز هزینه‌ای به این فاکتور اضافه نشده است")));
        for (int i = 0; i < int(ctrl->expences.size()); ++i) {
            const Json& e = ctrl->expences[std::size_t(i)];
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            auto* named = new QLabel(JsonFields::anyTextOf(e, "Name"));
            named->setTextFormat(Qt::PlainText);
            row->addWidget(named, 1);
            row->addWidget(new QLabel(AmountText::localizeFigure(AmountText::formatNumber(e.value("Amount", Json(0))))));
            QPushButton* edit = ButtonBuilders::textButton(QStringLiteral("ویرایش"), self->accent());
            edit->setObjectName(QStringLiteral("expenceEdit%1").arg(i));
            edit->setToolTip(QStringLiteral("ویرایش"));
            QPushButton* remove = ButtonBuilders::textButton(QStringLiteral("حذف"), LedgerTones::of().danger());
            remove->setObjectName(QStringLiteral("expenceRemove%1").arg(i));
            remove->setToolTip(QStringLiteral("حذف"));
            QObject::connect(edit, &QPushButton::clicked, lines, [self, i, refill] {
                if (!self) return;
                [](QPointer<AccBuySellTableState> self, int i, std::shared_ptr<std::function<void()>> refill) -> QCoro::Task<void> {
                    co_await self->_showExpencePicker(i);
                    if (*refill) (*refill)();
                }(self, i, refill);
            });
            QObject::connect(remove, &QPushButton::clicked, lines, [self, ctrl, i, refill] {
                if (!ctrl) return;
                ctrl->removeExpence(i);
                if (self) self->refreshTotals();
                if (*refill) (*refill)();
            });
            row->addWidget(edit);
            row->addWidget(remove);
            linesLayout->addWidget(line);
        }
        sum->setText(QStringLiteral("جمع هزینه‌ها: ") + AmountText::localizeFigure(AmountText::formatNumber(ctrl->sumOfExpences())) + QLatin1Char(' ') +
                     Database::factorMoneyUnitLabel(Json(ctrl->factorMoneyUnit.toStdString())));
    };
    (*refill)();
    // The program's buttons, not the style's grey boxes of the dark theme.
    QPushButton* close = ButtonBuilders::textButton(QStringLiteral("بستن"), accent());
    close->setObjectName(QStringLiteral("expenceClose"));
    connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    QPushButton* add = ButtonBuilders::filledButton(QStringLiteral("افزودن هزینه"), accent());
    add->setObjectName(QStringLiteral("expenceAdd"));
    connect(add, &QPushButton::clicked, add, [self, refill] {
        if (!self) return;
        [](QPointer<AccBuySellTableState> self, std::shared_ptr<std::function<void()>> refill) -> QCoro::Task<void> {
            co_await self->_showExpencePicker();
            if (*refill) (*refill)();
        }(self, refill);
    });
    AppDialogShellOptions options;
    options.actions = {close, add};
    options.maxWidth = 480;
    options.subtitle = QStringLiteral("هزینه‌هایی مثل حمل یا بسته‌بندی که به این فاکتور اضافه می‌شوند");
    co_await AppDialog::showAppDialog(this, accent(), Glyphs::add, QStringLiteral("هزینه‌های فاکتور"), body, options);
    *refill = nullptr; // breaks the cycle through its own capture
}
