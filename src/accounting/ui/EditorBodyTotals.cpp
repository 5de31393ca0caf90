// The invoice editors' totals: the lines and the amount in words, the
// money unit, and the payments side with the vouchers' lines.
#include "accounting/ui/EditorBody.h"

#include "accounting/ui/ShrinkingLabel.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/InvoiceUi.h"
#include "widgets/AppTheme.h"

#include <QGridLayout>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
            amount = plainLabel(AmountText::localizeFigure(entry.amount));
            amount->setStyleSheet(border);
        } else {
            // Large amounts get smaller to stay whole in their cell.
            amount = new ShrinkingLabel(AmountText::localizeFigure(entry.amount), 13, 8);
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
