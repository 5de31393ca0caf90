// The stock card of a product: its moves in and out by warehouse, with a
// running balance, in a dialog over the inventory page.
#include "inventory/ui/InventoryPage.h"
#include "inventory/ui/InventoryPageParts.h"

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

// --- The stock card --------------------------------------------------------

QString InventoryPage::describe(const WarehouseService::StockMove& move) {
    using Kind = WarehouseService::StockMoveKind;
    const QString number = move.number < 1 ? QString() : QStringLiteral(" ") + QString::number(move.number);
    switch (move.kind) {
    case Kind::opening:
        return QStringLiteral("موجودی اول دوره");
    case Kind::transferIn:
        return QStringLiteral("حواله") + number + QStringLiteral(" — از ") +
               WarehouseService::warehouseName(Json(move.counterpart.toStdString()));
    case Kind::transferOut:
        return QStringLiteral("حواله") + number + QStringLiteral(" — به ") +
               WarehouseService::warehouseName(Json(move.counterpart.toStdString()));
    case Kind::productionIn:
    case Kind::productionOut:
        return WarehouseService::label(move.kind);
    default: {
        QString text = WarehouseService::label(move.kind) + number;
        if (!move.counterpart.isEmpty()) text += QStringLiteral(" — ") + move.counterpart;
        return text;
    }
    }
}

namespace {

struct KardexState {
    std::vector<WarehouseService::StockMove> moves;
    QString unit;
    QString selected;
    std::vector<Json> chipWarehouses; // existing warehouses that occur, in their order
    QPointer<QVBoxLayout> layout;
    QPointer<QWidget> body;
    QString subtitle; // as shown under the title
};

QString kardexSubtitle(const QString& selected) {
    return selected.isEmpty() ? QStringLiteral("همه انبارها")
                              : WarehouseService::warehouseName(Json(selected.toStdString()));
}

// The shell draws the subtitle under the title; it follows the chosen warehouse.
void updateKardexSubtitle(KardexState& state) {
    const QString wanted = kardexSubtitle(state.selected);
    if (wanted == state.subtitle || !state.body) return;
    QWidget* shell = state.body->parentWidget();
    while (shell && !qobject_cast<AppDialogShell*>(shell)) shell = shell->parentWidget();
    if (!shell) return;
    for (TextBlock* t : shell->findChildren<TextBlock*>())
        if (t->text() == state.subtitle && !state.body->isAncestorOf(t)) {
            t->setText(wanted);
            state.subtitle = wanted;
            return;
        }
}

void drawKardex(const std::shared_ptr<KardexState>& state) {
    if (!state->layout) return;
    updateKardexSubtitle(*state);
    PageKit::clearLayout(state->layout);
    const LedgerTones tone = tones();
    const AppTheme& theme = AppTheme::current();

    if (state->chipWarehouses.size() >= 2) {
        auto* holder = new QWidget;
        auto* chips = new WrapLayout(holder, 8, 8);
        QPushButton* all =
            chip(QStringLiteral("همه انبارها"), state->selected.isEmpty(), QStringLiteral("kardex-chip-all"));
        QObject::connect(all, &QPushButton::clicked, all, [state] {
            state->selected.clear();
            QTimer::singleShot(0, [state] { drawKardex(state); });
        });
        chips->addWidget(all);
        for (const Json& w : state->chipWarehouses) {
            const QString tag = whTag(w);
            QPushButton* one = chip(JsonFields::textOf(w, "Name"), tag == state->selected,
                                    QStringLiteral("kardex-chip-") + tagOf(w));
            QObject::connect(one, &QPushButton::clicked, one, [state, tag] {
                state->selected = tag;
                QTimer::singleShot(0, [state] { drawKardex(state); });
            });
            chips->addWidget(one);
        }
        state->layout->addWidget(holder);
    }

    struct Line {
        const WarehouseService::StockMove* move;
        Decimal balance;
    };
    std::vector<Line> lines;
    Decimal balance, in, out;
    for (const WarehouseService::StockMove& m : state->moves) {
        if (!state->selected.isEmpty() && m.warehouse != state->selected) continue;
        balance = balance + m.quantity;
        if (m.quantity > Decimal())
            in = in + m.quantity;
        else
            out = out - m.quantity;
        lines.push_back({&m, balance});
    }

    auto* statsHolder = new QWidget;
    auto* stats = new WrapLayout(statsHolder, 10, 10);
    const QString unit = state->unit;
    auto stat = [&](const QString& label, const Decimal& value, const QColor& colour, const QString& name) {
        Decimal magnitude = value < Decimal() ? -value : value;
        auto* s = new LedgerStat(label, Inventory::persian(formatQuantity(magnitude)), unit, Glyphs::viewList, colour);
        s->setObjectName(name);
        stats->addWidget(s);
    };
    stat(QStringLiteral("ورود"), in, tone.inflow(), QStringLiteral("kardex-in"));
    stat(QStringLiteral("خروج"), out, tone.outflow(), QStringLiteral("kardex-out"));
    stat(QStringLiteral("مانده"), balance, balance < Decimal() ? tone.outflow() : tone.accent(),
         QStringLiteral("kardex-balance"));
    statsHolder->setProperty("balance", QString::fromStdString(balance.toString()));
    statsHolder->setObjectName(QStringLiteral("kardex-stats"));
    state->layout->addWidget(statsHolder);

    if (lines.empty()) {
        state->layout->addWidget(Inventory::emptyNote(Glyphs::viewList, QStringLiteral("گردشی ثبت نشده"),
                                                      QStringLiteral("این کالا هنوز در این انبار ورود یا خروجی نداشته است.")));
        return;
    }
    const bool all = state->selected.isEmpty();
    auto* frame = framedCard(QStringLiteral("kardex-table"), LedgerTones::line(theme));
    auto* table = new QVBoxLayout(frame);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    auto addCells = [&](QHBoxLayout* row, const QList<std::pair<QWidget*, int>>& cells) {
        for (const auto& [w, weight] : cells) row->addWidget(w, weight);
    };
    auto head = [](const QString& text) {
        TextBlock* t = TextBuilders::mutedText(text, 12, 1);
        t->setHorizontalAlignment(Qt::AlignHCenter);
        return t;
    };
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 8, 10, 8);
    QList<std::pair<QWidget*, int>> headCells{{head(QStringLiteral("تاریخ")), 2}, {head(QStringLiteral("شرح")), 5}};
    if (all) headCells.append({head(QStringLiteral("انبار")), 3});
    headCells.append({{head(QStringLiteral("ورود")), 2}, {head(QStringLiteral("خروج")), 2}, {head(QStringLiteral("مانده")), 2}});
    addCells(header, headCells);
    table->addWidget(hline(header));
    const QColor green = tone.inflow();
    const QColor red = tone.outflow();
    int position = 0;
    for (const Line& line : lines) {
        auto* row = new ListRow(position % 2 == 1);
        row->setObjectName(QStringLiteral("kardex-row-") + QString::number(position));
        row->setCursor(Qt::ArrowCursor);
        ++position;
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(10, 6, 10, 6);
        const WarehouseService::StockMove& m = *line.move;
        TextBlock* date = TextBuilders::mutedText(m.date.isEmpty() ? QStringLiteral("—") : Inventory::persian(m.date), 12, 1);
        date->setHorizontalAlignment(Qt::AlignHCenter);
        TextBlock* text = TextBuilders::text(InventoryPage::describe(m), 13, QFont::Normal, 2);
        text->setObjectName(QStringLiteral("kardex-describe"));
        QList<std::pair<QWidget*, int>> rowCells{{date, 2}, {text, 5}};
        if (all) {
            const std::optional<Json> w = WarehouseService::warehouseByTag(Json(m.warehouse.toStdString()));
            rowCells.append({TextBuilders::text(w ? JsonFields::textOf(*w, "Name") : WarehouseService::deletedWarehouseName(),
                                                13, QFont::Normal, 1),
                             3});
        }
        rowCells.append({m.quantity > Decimal() ? Inventory::quantityText(m.quantity, false, green) : new QWidget, 2});
        rowCells.append({m.quantity < Decimal() ? Inventory::quantityText(-m.quantity, false, red) : new QWidget, 2});
        QWidget* after = Inventory::quantityText(line.balance, true);
        after->setObjectName(QStringLiteral("kardex-after"));
        rowCells.append({after, 2});
        addCells(cells, rowCells);
        table->addWidget(row);
    }
    state->layout->addWidget(frame);
}

} // namespace

QCoro::Task<void> InventoryPage::showKardexDialog(QWidget* context, Json product, QString warehouse) {
    auto state = std::make_shared<KardexState>();
    state->moves = WarehouseService::productStockMoves(product, WarehouseService::accountingInvoiceDates());
    state->unit = Inventory::unitOf(product);
    state->selected = warehouse.isEmpty() ? QString() : WarehouseService::normalizeWarehouseTag(Json(warehouse.toStdString()));
    std::set<QString> occurring;
    for (const WarehouseService::StockMove& m : state->moves) occurring.insert(m.warehouse);
    for (const Json& w : WarehouseService::allWarehouses())
        if (occurring.count(whTag(w))) state->chipWarehouses.push_back(w);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("kardex"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    state->layout = column;
    state->body = body;
    state->subtitle = kardexSubtitle(state->selected);
    drawKardex(state);
    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), Inventory::accent());
    close->setObjectName(QStringLiteral("kardex-close"));
    QObject::connect(close, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    const QString subtitle = state->subtitle;
    AppDialogShellOptions options;
    options.subtitle = subtitle;
    options.actions = QList<QWidget*>{close};
    options.maxWidth = 820;
    return awaitClosed(AppDialog::showAppDialog(context, Inventory::accent(), Glyphs::viewList,
                                                QStringLiteral("کاردکس ") + JsonFields::textOf(product, "Name"), body,
                                                options));
}
