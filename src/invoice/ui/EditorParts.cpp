#include "invoice/ui/EditorParts.h"
#include "widgets/ThemeRules.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "platform/Clock.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/Glyphs.h"
#include "widgets/IRTimePicker.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace EditorParts {

QCoro::Task<std::optional<QString>> askSaveBeforeLeaving(QWidget* page, const QColor& accent, const QString& question,
                                                         std::optional<QColor> yesTint) {
    auto* body = new QLabel(question);
    body->setTextFormat(Qt::PlainText);
    body->setAlignment(Qt::AlignCenter);
    // The dialog's own buttons: "بله" filled (in the given tint, else the
    // accent), "خیر" a text button.
    QPushButton* no = AppDialogShell::textButton(QStringLiteral("خیر"), accent);
    no->setObjectName(QStringLiteral("leaveNo"));
    QPushButton* yes = AppDialogShell::filledButton(QStringLiteral("بله"), yesTint.value_or(accent));
    yes->setObjectName(QStringLiteral("leaveYes"));
    yes->setDefault(true);
    QObject::connect(no, &QPushButton::clicked, no, [no] { AppDialog::close(no, QStringLiteral("no")); });
    QObject::connect(yes, &QPushButton::clicked, yes, [yes] { AppDialog::close(yes, QStringLiteral("yes")); });
    QTimer::singleShot(0, yes, [yes] { yes->setFocus(); });
    AppDialogShellOptions options;
    options.actions = {no, yes};
    // The question is the body; the title only names the situation.
    return AppDialog::showAppDialog<QString>(page, accent, Glyphs::save,
                                             QStringLiteral("تغییرات ذخیره\u200cنشده"), body, options);
}

QVBoxLayout* buildWideFace(QWidget* page, QWidget** wide, const std::function<QWidget*()>& appBar,
                           const std::function<void(QVBoxLayout* column)>& fill) {
    auto* faces = new QVBoxLayout(page);
    faces->setContentsMargins(0, 0, 0, 0);
    *wide = new QWidget(page);
    faces->addWidget(*wide);
    (*wide)->show(); // at once, as the page's own contents were
    auto* outer = new QVBoxLayout(*wide);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(appBar());
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("editorBody"));
    fill(new QVBoxLayout(body));
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return faces;
}

const QStringList& columnKeys() {
    static const QStringList keys{QStringLiteral("Index"),    QStringLiteral("Product"),    QStringLiteral("Quantity"),
                                  QStringLiteral("Unit"),     QStringLiteral("Price"),      QStringLiteral("Total Price"),
                                  QStringLiteral("Discount"), QStringLiteral("Final Price")};
    return keys;
}

QWidget* buildColumnHeader(const QColor& accent, const std::function<int(const QString& key)>& flex) {
    static const QStringList titles{QStringLiteral("ردیف"),  QStringLiteral("کالا"),  QStringLiteral("تعداد"),
                                    QStringLiteral(" واحد"), QStringLiteral("قیمت"),  QStringLiteral("مبلغ کل"),
                                    QStringLiteral("تخفیف"), QStringLiteral("مبلغ خالص")};
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("columnHeader"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    // White titles read on the mode's colour, deepened where it is too light.
    palette.setColor(QPalette::Window, Database::fillUnder(accent));
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    for (int i = 0; i < columnKeys().size(); ++i) {
        auto* title = new QLabel(titles[i]);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("color:white;font-weight:bold;"));
        row->addWidget(title, flex(columnKeys()[i]));
    }
    return bar;
}

QPushButton* addHelpButton(QWidget* page, std::function<void()> show) {
    auto* help = new QPushButton(QStringLiteral("راهنما"), page);
    help->setObjectName(QStringLiteral("help"));
    help->setFocusPolicy(Qt::NoFocus);
    help->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:14px;padding:6px 14px;}")
                            .arg(Database::fillUnder(QColor(0xCA, 0x75, 0x58)).name()));
    QObject::connect(help, &QPushButton::clicked, page, std::move(show));
    help->adjustSize();
    placeHelpButton(page);
    return help;
}

void placeHelpButton(QWidget* page) {
    if (auto* help = page->findChild<QPushButton*>(QStringLiteral("help"), Qt::FindDirectChildrenOnly))
        help->move(16, page->height() - help->height() - 16);
}

namespace {
// Sees an Escape pressed anywhere in the picker's window, before the dialog
// closes on it.
class TimePickerEscape final : public QObject {
  public:
    TimePickerEscape(QWidget* picker, std::function<void()> cancelled)
        : QObject(picker), m_picker(picker), m_cancelled(std::move(cancelled)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape ||
            !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_picker->window())
            return false;
        if (std::function<void()> cancelled = std::exchange(m_cancelled, {})) cancelled();
        return false;
    }

  private:
    QWidget* m_picker;
    std::function<void()> m_cancelled;
};
} // namespace

QCoro::Task<std::optional<QVariant>> showTimePicker(QWidget* page, const QColor& accent,
                                                    std::function<void(int hour, int minute, int second)> chosen,
                                                    std::function<void()> cancelled) {
    const QTime now = QDateTime::fromMSecsSinceEpoch(Clock::current().nowMillis()).time();
    IRTimePicker::Options options;
    options.initialTime = IRTimeModel{now.hour(), now.minute(), now.second()};
    options.onSelected = [chosen = std::move(chosen)](const IRTimeModel& time) {
        chosen(time.hour, time.minute, time.second);
    };
    auto* picker = new IRTimePicker(options);
    picker->setObjectName(QStringLiteral("timePicker"));
    if (cancelled) new TimePickerEscape(picker, std::move(cancelled));
    AppDialogShellOptions shell;
    shell.maxWidth = 300;
    return AppDialog::showAppDialog(page, accent, Glyphs::schedule, QStringLiteral("ساعت"), picker, shell);
}

QMenu* popRowMenu(QWidget* page, const QPoint& globalPos, std::function<void()> remove) {
    auto* menu = new QMenu(page);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu{background:#E53935;padding:0;}QMenu::item{color:white;min-height:15px;padding:4px 16px;}"));
    QAction* entry = menu->addAction(QStringLiteral("حذف"));
    entry->setData(QStringLiteral("delete"));
    QObject::connect(entry, &QAction::triggered, page, std::move(remove));
    menu->popup(globalPos);
    return menu;
}

void redrawOncePerBatch(InvoiceController* ctrl, QWidget* page, const bool* shown, bool* queued,
                        std::function<void()> redraw) {
    for (auto signal : {&InvoiceController::itemsChanged, &InvoiceController::vouchersChanged,
                        &InvoiceController::expencesChanged})
        QObject::connect(ctrl, signal, page, [page, shown, queued, redraw] {
            if (!*shown || std::exchange(*queued, true)) return;
            QTimer::singleShot(0, page, [queued, redraw] {
                *queued = false;
                redraw();
            });
        });
}

QWidget* buildBusinessLine(const QString& objectName, const QFont& font) {
    const Json& job = Database::mainCTRL().jobSpec();
    auto* card = new QWidget;
    card->setObjectName(objectName);
    auto* line = new QHBoxLayout(card);
    const struct {
        const char* label;
        const char* key;
        int share;
    } parts[] = {{"آدرس فروشگاه: ", "Address", 3}, {"تلفن‌های تماس: ", "Phones", 3}, {"همراه: ", "Mobiles", 2}, {"", "Manager", 1}};
    for (const auto& part : parts) {
        auto* text = new QLabel(QString::fromUtf8(part.label) + JsonFields::anyTextOf(job, part.key));
        text->setTextFormat(Qt::PlainText);
        text->setFont(font);
        line->addWidget(text, part.share);
    }
    return card;
}

bool typeIntoQuantity(QKeyEvent* key, QLineEdit* quantity) {
    const QString typed = key->text();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (!quantity || mods != Qt::NoModifier || typed.isEmpty() || !typed.front().isPrint() || typed.front().isSpace())
        return false;
    quantity->setFocus(Qt::OtherFocusReason);
    quantity->selectAll();
    QApplication::sendEvent(quantity, key);
    return true;
}

bool claimEditorCommand(QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !isEditorCommand(static_cast<QKeyEvent*>(event))) return false;
    event->accept();
    return true;
}

bool answerEditorCommand(const QKeyEvent* key, const EditorCommands& commands) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Escape) {
        commands.leave();
        return true;
    }
    if (!isEditorCommand(key)) return false;
    switch (key->key()) {
    case Qt::Key_N: commands.addRow(); break;
    case Qt::Key_T: commands.voucher(); break;
    case Qt::Key_S: commands.save(); break;
    case Qt::Key_P: commands.exportPdf(); break;
    default: commands.leave(); break;
    }
    return true;
}

bool isEditorCommand(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier && mods != Qt::MetaModifier) return false;
    switch (key->key()) {
    case Qt::Key_N:
    case Qt::Key_T:
    case Qt::Key_S:
    case Qt::Key_P:
    case Qt::Key_W: return true;
    default: return false;
    }
}

} // namespace EditorParts
