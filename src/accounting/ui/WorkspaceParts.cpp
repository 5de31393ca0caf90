// The parts both invoice workspaces share, drawn in the ledger tones.
#include "accounting/ui/WorkspaceParts.h"

#include "core/InvoiceModes.h"
#include "narrow/FactorListPhoneLayout.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageSlider.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

namespace WorkspaceParts {

LedgerTones tones(const QString& mode) {
    return LedgerTones::of(QColor::fromRgba(Database::modeFactorColor(mode)),
                           QColor::fromRgba(Database::modeFactorColor(mode + QLatin1Char('-'))));
}

void tintAppBar(QWidget* bar, const QColor& accent) {
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                           .arg(bar->objectName(), ElementStyle::hexWithAlpha(accent, 22)));
}

QString noteStyle(const QString& name) {
    const QColor tone = LedgerTones::of().returns();
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; } QLabel { color: %3; }")
        .arg(name, ElementStyle::hexWithAlpha(tone, 0x33), tone.name());
}

QToolButton* buildListBack(bool anyDirty, const QColor& idleTone, const std::function<void()>& onBack) {
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("listBack"));
    back->setFont(ElementStyle::iconFont(22));
    back->setText(ElementStyle::glyph(anyDirty ? Glyphs::lock : Glyphs::arrowForward));
    back->setToolTip(anyDirty ? QStringLiteral("تغییرات ذخیره نشده — ابتدا ذخیره کنید")
                              : QStringLiteral("بازگشت"));
    if (anyDirty)
        back->setStyleSheet(QStringLiteral("color: %1;").arg(LedgerTones::of().warning().name()));
    else if (idleTone.isValid())
        back->setStyleSheet(QStringLiteral("color: %1;").arg(idleTone.name()));
    QObject::connect(back, &QToolButton::clicked, back, onBack);
    return back;
}

QWidget* buildTabChip(const TabChip& chip, const std::function<void()>& onClose,
                      const std::function<void()>& onOpen) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tabChip%1").arg(chip.index));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    const QColor& tone = chip.tone;
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        chip.current ? QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(box->objectName(),
                                ElementStyle::hexWithAlpha(tone, 40),
                                chip.currentBorder.name())
                     : QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                           .arg(box->objectName(), LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    // Unsaved edits wear the warning tone, as the lock of the back button.
    const QString unsaved = LedgerTones::of().warning().name();
    if (onClose) {
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("chipClose"));
        close->setText(QStringLiteral("×"));
        if (chip.hasUnsaved) close->setStyleSheet(QStringLiteral("color: %1;").arg(unsaved));
        QObject::connect(close, &QToolButton::clicked, close, onClose);
        row->addWidget(close);
        if (chip.hasUnsaved) {
            auto* dot = new QLabel(QStringLiteral("●"));
            dot->setObjectName(QStringLiteral("unsavedDot"));
            dot->setStyleSheet(QStringLiteral("color: %1; font-size: 8px;").arg(unsaved));
            row->addWidget(dot);
        }
    }
    if (chip.leading) row->addWidget(chip.leading);
    auto* title = new QPushButton;
    title->setObjectName(QStringLiteral("chipTitle"));
    title->setFlat(true);
    title->setText(chip.title);
    if (!chip.toolTip.isEmpty()) title->setToolTip(chip.toolTip);
    if (chip.bold) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    QObject::connect(title, &QPushButton::clicked, title, onOpen);
    row->addWidget(title);
    return box;
}

void TabStripScroll::takeWheelOf(QWidget* content) {
    content->installEventFilter(this);
    for (QWidget* child : content->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TabStripScroll::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return QScrollArea::eventFilter(watched, event);
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
}

void TabStripScroll::wheelEvent(QWheelEvent* event) {
    const QPoint turn = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    const int along = turn.y() != 0 ? turn.y() : turn.x();
    QScrollBar* bar = horizontalScrollBar();
    // Turning the wheel down (a negative delta) moves on towards the end.
    bar->setValue(std::clamp(bar->value() - along, bar->minimum(), bar->maximum()));
    event->accept();
}

QWidget* buildChipsRow(int count, const std::function<QWidget*(int index)>& chip) {
    auto* chips = new QWidget;
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    for (int i = 1; i <= count; ++i)
        row->addWidget(chip(i));
    row->addStretch(1);
    return chips;
}

void swapListPage(PageSlider* pages, QWidget* wideList, QPointer<QWidget>& phoneBody, bool narrow, int index,
                  const std::function<QWidget*()>& buildNarrowBody) {
    QWidget* listPage = narrow ? buildNarrowBody() : wideList;
    QWidget* gone = narrow ? wideList : phoneBody.data();
    pages->removeWidget(gone);
    pages->insertWidget(0, listPage);
    pages->jumpTo(index);
    if (narrow) {
        phoneBody = listPage;
    } else {
        delete gone;
        phoneBody = nullptr;
    }
}

void redrawNarrowBar(FactorListPhoneLayout& phone, QPointer<QWidget>& bar, bool narrow, QWidget* host) {
    if (bar) {
        bar->hide();
        bar->deleteLater();
    }
    if (!narrow) return;
    bar = phone.buildPhoneListAppBar();
    static_cast<QVBoxLayout*>(host->layout())->insertWidget(0, bar);
    phone.redraw();
}

void popPage(QWidget* page, bool& closing) {
    Navigator* nav = PageKit::navigatorOf(page);
    if (!nav || nav->top() != page) return;
    closing = true;
    nav->pop();
}

bool holdClose(QCloseEvent* event, bool closing, bool anyUnsaved) {
    if (closing || !anyUnsaved) {
        event->accept();
        return false;
    }
    event->ignore();
    return true;
}

QPushButton* answerButton(const QString& text, const char* name, const QString& value, const QString& style) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    if (!style.isEmpty()) button->setStyleSheet(style);
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, value] { AppDialog::close(button, value); });
    return button;
}

QPushButton* filledAnswer(const QString& text, const char* name, const QString& value, const QColor& colour) {
    QPushButton* button = AppDialogShell::filledButton(text, colour);
    button->setObjectName(QString::fromLatin1(name));
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, value] { AppDialog::close(button, value); });
    return button;
}

QLabel* dialogText(const QString& text) {
    auto* body = new QLabel(text);
    body->setTextFormat(Qt::PlainText);
    body->setLayoutDirection(Qt::RightToLeft);
    body->setWordWrap(true);
    return body;
}

QString answerText(const std::optional<QString>& answer) {
    return answer.value_or(QString());
}

QCoro::Task<QString> askBeforeClosingTab(QWidget* page, QColor accent, bool fillSave) {
    AppDialogShellOptions options;
    QPushButton* save =
        fillSave ? filledAnswer(QStringLiteral("ذخیره و بستن"), "closeSave", QStringLiteral("save"), accent)
                 : answerButton(QStringLiteral("ذخیره و بستن"), "closeSave", QStringLiteral("save"));
    options.actions = {answerButton(QStringLiteral("انصراف"), "closeCancel", QStringLiteral("cancel")),
                       answerButton(QStringLiteral("بستن بدون ذخیره"), "closeDiscard",
                                    QStringLiteral("discard"),
                                    QStringLiteral("color: %1;").arg(LedgerTones::of().danger().name())),
                       save};
    QCoro::Task<std::optional<QString>> shown = AppDialog::showAppDialog<QString>(
        page, accent, Glyphs::save, QStringLiteral("تغییرات ذخیره نشده"),
        dialogText(QStringLiteral("آیا می‌خواهید قبل از بستن ذخیره کنید؟")), options);
    const std::optional<QString> answer = co_await std::move(shown);
    QString text = answerText(answer);
    co_return text;
}

QCoro::Task<QString> askBeforeLeaving(QWidget* page, QColor accent) {
    AppDialogShellOptions options;
    options.actions = {answerButton(QStringLiteral("انصراف"), "leaveCancel", QStringLiteral("cancel")),
                       answerButton(QStringLiteral("ذخیره همه و خروج"), "leaveSaveAll",
                                    QStringLiteral("save"),
                                    QStringLiteral("color: %1;").arg(LedgerTones::of().inflow().name())),
                       answerButton(QStringLiteral("خروج بدون ذخیره"), "leaveDiscard",
                                    QStringLiteral("discard"),
                                    QStringLiteral("color: %1;").arg(LedgerTones::of().danger().name()))};
    QCoro::Task<std::optional<QString>> shown = AppDialog::showAppDialog<QString>(
        page, accent, Glyphs::save, QStringLiteral("تغییرات ذخیره نشده"),
        dialogText(
            QStringLiteral("برخی فاکتورها ذخیره نشده‌اند. ابتدا آن‌ها را ذخیره کنید یا بدون ذخیره خارج شوید.")),
        options);
    const std::optional<QString> answer = co_await std::move(shown);
    QString text = answerText(answer);
    co_return text;
}

} // namespace WorkspaceParts
