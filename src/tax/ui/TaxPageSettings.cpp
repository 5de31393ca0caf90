// The tax page's settings card: the default rate, typed or chosen, and
// whether new invoices start with VAT.
#include "tax/ui/TaxPage.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/MainController.h"
#include "storage/WriteOutcome.h"
#include "tax/ui/TaxPageParts.h"
#include "widgets/AccentChip.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/PriceInput.h"
#include "widgets/ReportCard.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace TaxUi;

QWidget* TaxPage::buildSettingsCard() {
    const QColor accent = kTaxAccent();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_rateField = new QLineEdit;
    m_rateField->setObjectName(QStringLiteral("tax-rate-field"));
    m_rateField->setValidator(priceInputFormatters());
    m_rateField->setAlignment(Qt::AlignCenter);
    m_rateField->setFont(ElementStyle::designFont(kTaxFigureFamily, 15, QFont::Bold));
    m_rateField->setMinimumHeight(38);
    m_rateField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 4px 8px;"
                       " background: transparent; }"
                       "QLineEdit:focus { border: 2px solid %2; }")
            .arg(Database::fieldOutline().name(QColor::HexArgb), accent.name(QColor::HexArgb)));
    {
        const QSignalBlocker quiet(m_rateField);
        m_rateField->setText(m_rateText);
    }
    connect(m_rateField, &QLineEdit::textChanged, this, [this](const QString& text) { typedRate(text); });
    auto* rateBox = new QWidget;
    rateBox->setFixedWidth(130);
    auto* rateColumn = new QVBoxLayout(rateBox);
    rateColumn->setContentsMargins(0, 0, 0, 0);
    rateColumn->setSpacing(4);
    rateColumn->addWidget(taxText(QStringLiteral("نرخ پیش‌فرض"), 12, QFont::DemiBold, 1, accent));
    auto* fieldLine = new QHBoxLayout;
    fieldLine->setSpacing(6);
    fieldLine->addWidget(m_rateField, 1);
    fieldLine->addWidget(taxText(QStringLiteral("٪"), 15, QFont::Bold, 1, accent), 0, Qt::AlignVCenter);
    rateColumn->addLayout(fieldLine);

    auto* rates = new QHBoxLayout;
    rates->setSpacing(8);
    rates->addWidget(rateBox, 0, Qt::AlignBottom);
    m_rateChips.clear();
    for (const double rate : {10.0, 9.0}) {
        auto* chip = new AccentChip(AmountText::percentShown(AmountText::formatNumber(rate)), accent);
        chip->setObjectName(QStringLiteral("tax-rate-chip-") + AmountText::formatNumber(rate));
        chip->setProperty("rate", rate);
        connect(chip, &QAbstractButton::clicked, this, [this, rate] { chooseRate(rate); });
        rates->addWidget(chip, 0, Qt::AlignBottom);
        m_rateChips << chip;
    }
    rates->addStretch(1);
    column->addLayout(rates);

    auto* switchLine = new QHBoxLayout;
    switchLine->setSpacing(10);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(
        taxText(QStringLiteral("افزودن خودکار مالیات به فاکتورهای جدید"), 13, QFont::DemiBold, 0));
    words->addWidget(TextBuilders::mutedText(QStringLiteral("در هر فاکتور می‌توانید آن را خاموش یا نرخش را "
                                                            "عوض کنید"),
                                             11));
    switchLine->addLayout(words, 1);
    m_vatSwitch = new SwitchToggle(Database::mainCTRL().vatOnByDefault());
    m_vatSwitch->setObjectName(QStringLiteral("tax-vat-switch"));
    m_vatSwitch->setAccent([] { return TaxPage::kTaxAccent(); });
    connect(m_vatSwitch, &SwitchToggle::flipped, this,
            [this](bool wanted) { tellIfRefused(Database::mainCTRL().setVatOnByDefault(wanted)); });
    switchLine->addWidget(m_vatSwitch, 0, Qt::AlignVCenter);
    column->addLayout(switchLine);

    auto* card = new ReportCard(QStringLiteral("تنظیمات مالیات"),
                                QStringLiteral("برای فاکتورهای تازه؛ فاکتورهای ثبت‌شده تغییر "
                                               "نمی‌کنند"),
                                Glyphs::settings, body, {}, accent);
    card->setObjectName(QStringLiteral("tax-settings-card"));
    m_settingsCard = card;
    refreshSettings();
    return card;
}

void TaxPage::refreshSettings() {
    if (!m_settingsCard) return;
    const double stored = Database::mainCTRL().vatRate();
    for (QAbstractButton* chip : m_rateChips)
        static_cast<AccentChip*>(chip)->setChosen(chip->property("rate").toDouble() == stored);
    if (m_vatSwitch) m_vatSwitch->setOn(Database::mainCTRL().vatOnByDefault());
}

void TaxPage::typedRate(const QString& text) {
    m_rateText = text;
    const std::optional<Decimal> rate =
        Decimal::parse(AmountText::stripCommas(AmountText::normalizeNumbers(text)).trimmed().toStdString());
    // Outside 0 to 100, or not a number: kept as typed, nothing stored.
    if (!rate || *rate < Decimal() || *rate > Decimal::fromInt(100)) return;
    tellIfRefused(Database::mainCTRL().setVatRate(rate->toDouble()));
}

void TaxPage::chooseRate(double rate) {
    m_rateText = AmountText::formatNumber(rate);
    if (m_rateField) {
        const QSignalBlocker quiet(m_rateField);
        m_rateField->setText(m_rateText);
    }
    tellIfRefused(Database::mainCTRL().setVatRate(rate));
}

QCoro::Task<void> TaxPage::tellIfRefused(QCoro::Task<WriteOutcome> write) {
    QPointer<TaxPage> self(this);
    const WriteOutcome outcome = co_await std::move(write);
    if (self && outcome.status == WriteOutcome::Status::refused && !outcome.reason.isEmpty())
        taxToast(this, GlassToastKind::warning, QStringLiteral("ذخیره نشد"), outcome.reason);
}
