#include "accounting/ui/AccountStatusCard.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "invoice/InvoiceController.h"
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"
#include "widgets/SwitchToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Settled, owed to us, owed by us.
QColor toneOf(double balance) {
    const LedgerTones tones = LedgerTones::of();
    if (balance == 0) return tones.production();
    return balance > 0 ? tones.outflow() : tones.inflow();
}

QString rgba(const QColor& tone, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(tone.red()).arg(tone.green()).arg(tone.blue()).arg(alpha);
}

} // namespace

AccountStatusCard::AccountStatusCard(InvoiceController* ctrl, std::shared_ptr<Json> record, QColor accent,
                                     QWidget* parent)
    : QFrame(parent), m_ctrl(ctrl), m_record(std::move(record)) {
    setObjectName(QStringLiteral("accountStatusCard"));
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    auto* switchColumn = new QVBoxLayout;
    m_switch = new SwitchToggle(ctrl ? ctrl->includeAccountStatusInPdf : true);
    m_switch->setObjectName(QStringLiteral("accountStatusPdf"));
    m_switch->setToolTip(QStringLiteral("مانده حساب در PDF"));
    m_switch->setAccent([accent] { return accent; });
    m_switchText = new QLabel;
    m_switchText->setAlignment(Qt::AlignCenter);
    switchColumn->addWidget(m_switch, 0, Qt::AlignHCenter);
    switchColumn->addWidget(m_switchText);
    row->addLayout(switchColumn);
    // The choice is part of the invoice: it marks it changed, so closing the
    // tab asks before the choice is lost.
    connect(m_switch, &SwitchToggle::flipped, this, [this](bool wanted) {
        if (!m_ctrl) return;
        m_ctrl->includeAccountStatusInPdf = wanted;
        m_ctrl->markDirty();
        refresh();
    });

    m_tiles[0] = buildTile(QStringLiteral("مانده حساب تا قبل از تاریخ این فاکتور"));
    m_tiles[1] = buildTile(QStringLiteral("مانده حساب نهایی با احتساب این فاکتور"));
    row->addWidget(m_tiles[0].frame, 1);
    row->addWidget(m_tiles[1].frame, 1);

    // Each may move the totals. A redraw reads the books again only when
    // they changed, so redrawing on every keystroke stays cheap.
    if (ctrl) {
        connect(ctrl, &InvoiceController::edited, this, &AccountStatusCard::refresh);
        connect(ctrl, &InvoiceController::itemsChanged, this, &AccountStatusCard::refresh);
        connect(ctrl, &InvoiceController::vouchersChanged, this, &AccountStatusCard::refresh);
        connect(ctrl, &InvoiceController::expencesChanged, this, &AccountStatusCard::refresh);
    }
    refresh();
}

AccountStatusCard::Tile AccountStatusCard::buildTile(const QString& caption) {
    Tile tile;
    tile.frame = new QFrame;
    tile.frame->setObjectName(QStringLiteral("balanceTile"));
    auto* column = new QVBoxLayout(tile.frame);
    column->setContentsMargins(10, 8, 10, 8);
    auto* title = new QLabel(caption);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: grey; font-size: 12px; background: transparent; border: none;"));
    column->addWidget(title);
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    tile.value = new QLabel;
    tile.value->setObjectName(QStringLiteral("balanceValue"));
    tile.value->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 15, QFont::Bold));
    line->addWidget(tile.value);
    tile.chip = new QLabel;
    tile.chip->setObjectName(QStringLiteral("balanceSide"));
    line->addWidget(tile.chip);
    line->addStretch(1);
    column->addLayout(line);
    return tile;
}

QString AccountStatusCard::sideOf(double balance) {
    if (balance == 0) return QStringLiteral("تسویه");
    return balance > 0 ? QStringLiteral("بدهکار") : QStringLiteral("بستانکار");
}

void AccountStatusCard::drawTile(Tile& tile, double balance) {
    const QColor tone = toneOf(balance);
    tile.frame->setStyleSheet(QStringLiteral("#balanceTile { border: 1px solid %1; background: %2; border-radius: 10px; }")
                                  .arg(rgba(tone, 100), rgba(tone, 20)));
    const QString colour = QStringLiteral("color: %1; background: transparent; border: none;").arg(tone.name());
    if (balance == 0) {
        tile.value->setText(sideOf(balance));
        tile.value->setStyleSheet(colour);
        tile.chip->hide();
        return;
    }
    tile.value->setText(AmountText::formatNumber(std::abs(balance)));
    tile.value->setStyleSheet(colour);
    tile.chip->setText(sideOf(balance));
    tile.chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px;")
                                 .arg(tone.name(), rgba(tone, 30)));
    tile.chip->show();
}

void AccountStatusCard::refresh() {
    ++m_redraws;
    if (!m_ctrl || m_ctrl->buyerTag.isEmpty()) {
        m_shown = {};
        hide();
        return;
    }
    m_shown = m_balances.of(*m_ctrl, m_record ? *m_record : Json::object());
    m_switch->setOn(m_ctrl->includeAccountStatusInPdf);
    m_switchText->setText(m_ctrl->includeAccountStatusInPdf ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
    drawTile(m_tiles[0], m_shown.before);
    drawTile(m_tiles[1], m_shown.after);
    // Not yet placed: it shows with the page it joins.
    if (parentWidget()) show();
}

QLabel* AccountStatusCard::valueText(int tile) const { return m_tiles[tile == 0 ? 0 : 1].value; }
QLabel* AccountStatusCard::sideChip(int tile) const { return m_tiles[tile == 0 ? 0 : 1].chip; }

AccountStatusCard* _buildAccountStatusCard(InvoiceController* ctrl, std::shared_ptr<Json> record, const QString& mode) {
    // The track in the mode's deeper shade while on.
    return new AccountStatusCard(ctrl, std::move(record), QColor::fromRgba(Database::modeFactorColor(mode + QLatin1Char('+'))));
}

#include "moc_AccountStatusCard.cpp"
