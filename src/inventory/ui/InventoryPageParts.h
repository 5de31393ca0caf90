// What the inventory page's files share: the lists it follows, its tones
// and brown button colour, record tags, list rows, chips, the card grid and
// framed cards, and the refusal and confirmation dialogs.
#pragma once

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "inventory/ui/InventoryPrint.h"
#include "inventory/ui/InventoryShared.h"
#include "inventory/ui/WarehouseTransferForm.h"
#include "platform/Clock.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppFonts.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <set>

using WarehouseService::formatQuantity;
using WarehouseService::StockIndex;

namespace {

const QString kListKeys[] = {QStringLiteral("ProductsList"), QStringLiteral("Warehouses"),
                             QStringLiteral("WarehouseTransfers")};

using Inventory::tones;

inline QColor buttonBrown() {
    return QColor::fromRgba(Inventory::kAccentLight);
}

inline QString tagOf(JsonView record) {
    return JsonFields::anyTextOf(record, "Tag");
}

inline QString whTag(const Json& warehouse) {
    return WarehouseService::normalizeWarehouseTag(JsonFields::field(warehouse, "Tag"));
}

// Views into the list: they live no longer than it.
inline std::vector<JsonView> recordsOf(JsonView list) {
    std::vector<JsonView> out;
    if (list.is_array())
        for (JsonView item : list)
            if (item.is_object()) out.push_back(item);
    return out;
}

// Says so when a write was not stored; true when it was.
inline bool stored(QWidget* context, const WriteOutcome& outcome) {
    if (outcome.isDone()) return true;
    GlassToast::showGlassToast(QStringLiteral("این تغییر ذخیره نشد: ") + outcome.reason,
                               {.caption = QStringLiteral("ذخیره نشد"),
                                .context = context,
                                .kind = GlassToastKind::warning});
    return false;
}

// A clickable row of a framed list: a band on every second row, a rule above.
class ListRow final : public QAbstractButton {
  public:
    ListRow(bool banded, QWidget* parent = nullptr) : QAbstractButton(parent), m_banded(banded) {
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(100, 48); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const AppTheme& theme = AppTheme::current();
        if (m_banded) painter.fillRect(rect(), QColor(Inventory::accent().red(), Inventory::accent().green(),
                                                      Inventory::accent().blue(), 14));
        if (underMouse()) painter.fillRect(rect(), QColor(theme.text().red(), theme.text().green(),
                                                          theme.text().blue(), 12));
        painter.setPen(LedgerTones::line(theme));
        painter.drawLine(rect().topLeft(), rect().topRight());
    }

  private:
    bool m_banded;
};

// A selectable chip; the owner decides what a tap means.
inline QPushButton* chip(const QString& label, bool marked, const QString& name) {
    auto* button = new QPushButton(label);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setChecked(marked);
    button->setCursor(Qt::PointingHandCursor);
    const QColor a = Inventory::accent();
    const AppTheme& theme = AppTheme::current();
    button->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:14px;padding:4px 12px;"
                                         "color:%2;background:transparent;}"
                                         "QPushButton:checked{background:%3;color:%4;border-color:%3;}")
                              .arg(theme.outlineVariant().name(), theme.text().name(), a.name(),
                                   Database::onColor(a).name()));
    return button;
}

// Cards of equal width in rows: as many per row as 372 pixels allow, 1 to 3.
class CardGrid final : public QWidget {
  public:
    static constexpr int kGap = 12;
    void addCard(QWidget* card) {
        card->setParent(this);
        m_cards.push_back(card);
        card->show();
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {kGap + 360, heightForWidth(372)}; }
    QSize minimumSizeHint() const override { return {200, 0}; }

  protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

  private:
    int place(int width, bool apply) const {
        const int n = InventoryPage::cardsPerRow(width);
        const int cardWidth = (width - (n - 1) * kGap) / n;
        int y = 0;
        for (size_t i = 0; i < m_cards.size(); i += size_t(n)) {
            int rowHeight = 0;
            for (size_t j = i; j < std::min(m_cards.size(), i + size_t(n)); ++j) {
                QWidget* card = m_cards[j];
                const int h = card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
                rowHeight = std::max(rowHeight, h);
            }
            for (size_t j = i; j < std::min(m_cards.size(), i + size_t(n)); ++j) {
                const int col = int(j - i);
                const int x = layoutDirection() == Qt::RightToLeft ? width - (col + 1) * cardWidth - col * kGap
                                                                   : col * (cardWidth + kGap);
                if (apply) m_cards[j]->setGeometry(x, y, cardWidth, rowHeight);
            }
            y += rowHeight + kGap;
        }
        return std::max(0, y - kGap);
    }
    std::vector<QWidget*> m_cards;
};

inline QFrame* framedCard(const QString& name, QColor border, int borderWidth = 1) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1{border:%2px solid %3;border-radius:16px;background:%4;}")
                            .arg(name, QString::number(borderWidth), border.name(QColor::HexArgb),
                                 AppTheme::current().surface().name()));
    return card;
}

inline QWidget* hline(QLayout* inner) {
    auto* w = new QWidget;
    w->setLayout(inner);
    return w;
}


// Dialogs are made outside the coroutines that await them (GCC 12 mishandles
// braced and literal initialisers in coroutine frames).
inline QCoro::Task<void> awaitClosed(QCoro::Task<std::optional<QVariant>> shown) {
    co_await std::move(shown);
}

inline QCoro::Task<std::optional<QVariant>> showRefusal(QWidget* context, const QString& title, const QString& text,
                                                 const QString& name) {
    TextBlock* body = TextBuilders::text(text, 14);
    body->setObjectName(name);
    QPushButton* ok = AppDialogShell::filledButton(QStringLiteral("متوجه شدم"), buttonBrown());
    ok->setObjectName(QStringLiteral("dialog-ok"));
    QObject::connect(ok, &QPushButton::clicked, ok, [body] { AppDialog::close(body); });
    AppDialogShellOptions options;
    options.actions = QList<QWidget*>{ok};
    return AppDialog::showAppDialog(context, Inventory::accent(), Glyphs::warning, title, body, options);
}

inline QCoro::Task<bool> askConfirm(QWidget* context, char32_t icon, const QString& title, const QString& message,
                             const QString& confirmLabel, bool danger) {
    ConfirmDialogOptions options;
    options.danger = danger;
    return AppDialog::showConfirmDialog(context, Inventory::accent(), icon, title, message, confirmLabel, options);
}

} // namespace
