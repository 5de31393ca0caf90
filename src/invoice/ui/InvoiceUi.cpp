#include "invoice/ui/InvoiceUi.h"

#include "core/AmountText.h"
#include "core/Translations.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace {
const QColor red600(0xE5, 0x39, 0x35);

} // namespace

void showNumberMovedToast(QWidget* context, int newNumber, int previousNumber, bool elsewhere) {
    const auto [caption, text] = InvoiceController::numberMovedTexts(newNumber, previousNumber, elsewhere);
    GlassToast::showGlassToast(text, {.caption = caption,
                                      .context = context,
                                      .duration = std::chrono::milliseconds(8000),
                                      .icon = Glyphs::sell,
                                      .kind = GlassToastKind::info});
}

FactorMoneyUnitButton::FactorMoneyUnitButton(InvoiceController& controller, QColor accent,
                                             std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), m_controller(&controller), m_accent(accent), m_onChanged(std::move(onChanged)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new GlyphButton(Glyphs::currencyExchange, 20, [this] {
        switch (state()) {
        case State::mixed:
            return red600;
        case State::locked:
            return ElementStyle::withAlpha(m_accent, 150);
        case State::choose:
            break;
        }
        return m_accent;
    }, this);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (QMenu* menu = openMenu()) menu->popup(m_button->mapToGlobal(QPoint(35, 35)));
    });
    refresh();
}

FactorMoneyUnitButton::State FactorMoneyUnitButton::state() const {
    if (!m_controller) return State::choose;
    const qsizetype units = m_controller->rowMoneyUnits().size();
    return units > 1 ? State::mixed : units == 1 ? State::locked : State::choose;
}

void FactorMoneyUnitButton::refresh() {
    if (!m_controller) return;
    const QString label = Database::factorMoneyUnitLabel(Json(m_controller->factorMoneyUnit.toStdString()));
    const QString caption = TheTranslations::translate(QStringLiteral("Money Unit")) + QStringLiteral(": ") + label;
    switch (state()) {
    case State::mixed:
        m_button->setGlyph(Glyphs::currencyExchange);
        m_button->setToolTip(mixedMoneyUnitMessage(*m_controller));
        break;
    case State::locked:
        m_button->setGlyph(Glyphs::lock);
        m_button->setToolTip(caption + QStringLiteral("\nاز قیمت ردیف‌های فاکتور گرفته شده است."));
        break;
    case State::choose:
        m_button->setGlyph(Glyphs::currencyExchange);
        m_button->setToolTip(caption);
        break;
    }
    m_button->update();
}

QMenu* FactorMoneyUnitButton::openMenu() {
    if (!m_controller || state() != State::choose) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->setMinimumWidth(180);
    menu->setMaximumHeight(320);
    const QString current = Database::normalizeMoneyUnit(m_controller->factorMoneyUnit);
    const Json& units = Database::theMoniesUnit();
    for (auto it = units.begin(); it != units.end(); ++it) {
        const QString code = QString::fromStdString(it.key());
        const auto name = it.value().find("NamePr");
        const QString shown = name != it.value().end() && name->is_string()
                                  ? QString::fromStdString(name->get<std::string>())
                                  : code;
        QAction* action = menu->addAction(shown);
        action->setCheckable(true);
        action->setChecked(code == current);
        action->setData(code);
        connect(action, &QAction::triggered, this, [this, code] {
            if (!m_controller) return;
            m_controller->chooseMoneyUnit(code);
            refresh();
            if (m_onChanged) m_onChanged();
        });
    }
    return menu;
}

FactorMoneyUnitWarning::FactorMoneyUnitWarning(InvoiceController& controller, QWidget* parent)
    : QWidget(parent), m_controller(&controller) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    setLayoutDirection(Qt::RightToLeft);
    m_icon = new QLabel(this);
    m_icon->setFont(ElementStyle::iconFont(16));
    m_icon->setText(QString::fromUcs4(&Glyphs::error, 1));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    QFont font = m_text->font();
    font.setPixelSize(11);
    m_text->setFont(font);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, red600);
    m_text->setPalette(palette);
    m_icon->setPalette(palette);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    refresh();
}

void FactorMoneyUnitWarning::refresh() {
    const bool mixed = m_controller && m_controller->hasMixedRowMoneyUnits();
    setVisible(mixed);
    m_text->setText(mixed ? QStringLiteral("واحد پولی ردیف‌ها یکسان نیست — تا اصلاح نشود فاکتور ذخیره نمی‌شود.\n") +
                                mixedMoneyUnitDetail(*m_controller)
                          : QString());
}

QString FactorMoneyUnitWarning::text() const { return m_text->text(); }

void FactorMoneyUnitWarning::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ElementStyle::withAlpha(red600, 120));
    painter.setBrush(ElementStyle::withAlpha(red600, 25));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

#include "moc_InvoiceUi.cpp"
