// Every page the home screen opens, over books holding a few records of every
// kind: each enabled button pressed once and the keys the pages document
// (Ctrl+N, Ctrl+S, Ctrl+P, Ctrl+T) typed once, with the forms, dialogs and
// menus they open swept in turn and closed again. Nothing may crash, hang or
// warn. A press that does not return in time aborts, naming the page and the
// button.
//
// On the way, every page, dialog and menu the walk comes to is read:
// - every text it shows, for a Latin digit where a Persian one is due, a
//   stored code shown where its Persian name is due, and a word written
//   without the zero-width non-joiner its spelling needs;
// - a turn of the mouse wheel, as the window system delivers it, over each
//   slider, spin box and combo box that does not hold the focus, which must
//   change no value and take no focus; a kind of control shown that the
//   wheel never came to fails the part;
// - its layout at three widths in both themes (LayoutAudit.h).
//
// The pages are walked in parts, each a test of its own, so that the parts
// run side by side; every page belongs to exactly one part.
//
// Left unpressed: signing out and the settings' danger zone (they end the
// session or delete the books), choosing a logo (a blocking system file
// dialog), and everything that reaches the network (the rates' fetch, the
// account panel's sign-in steps, the storage server's connection).
#include "HomeTestSupport.h"
#include "support/LoopbackProbes.h"
#include "support/LoopbackUpdateHost.h"
#include "support/ShownWords.h"
#include "LayoutAudit.h"
#include "SweepBooks.h"
#include "WheelCheck.h"

#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccBuySellTable.h"
#include "accounts/AccountConfig.h"
#include "auth/AccountService.h"
#include "core/ControllerRegistry.h"
#include "expenses/ExpenceCatalogue.h"
#include "fastinvoices/ui/FastBuySellFactorsList.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "home/HomeLayouts.h"
#include "home/HomePages.h"
#include "invoice/InvoiceItem.h"
#include "pdf/ui/PdfExportUi.h"
#include "persons/PersonsService.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/RecordingDesktopShell.h"
#include "settings/Setting.h"
#include "storage/BooksStore.h"
#include "vouchers/VoucherRecords.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/GlassToast.h"
#include "widgets/TextBlock.h"
#include "widgets/WheelGuard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <typeinfo>

using namespace HomeTest;

namespace {


// Aborts the run when a press has not come back in time: a loop that never
// returns to the window's events cannot be stopped from inside it.
class PressWatchdog {
  public:
    PressWatchdog()
        : m_thread([this] { watch(); }) {}
    ~PressWatchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void arm(const QString& what) {
        std::lock_guard lock(m_mutex);
        m_what = what.toStdString();
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        m_armed = true;
        m_wake.notify_all();
    }
    void disarm() {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

  private:
    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_armed) {
                m_wake.wait(lock);
                continue;
            }
            if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
                std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "FAIL! the program hung after: %s\n", m_what.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_armed = false;
    std::string m_what;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

// Every warning Qt or the program prints, with where the sweep was.
class SweepWarnings {
  public:
    SweepWarnings() {
        current() = this;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtDebugMsg || type == QtInfoMsg || !current()) return;
            // The offscreen platform's own notes.
            if (text.contains(QLatin1String("This plugin does not support"))) return;
            current()->seen << current()->where + QStringLiteral(": ") + text;
        });
    }
    ~SweepWarnings() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList seen;
    QString where;

  private:
    static SweepWarnings*& current() {
        static SweepWarnings* catcher = nullptr;
        return catcher;
    }
    QtMessageHandler m_previous = nullptr;
};

// Takes every invoice's PDF request and remembers the page it came from.
struct SweepExportFlow final : InvoiceExportFlow {
    QStringList from;
    void exportInvoice(QWidget* context, const InvoiceExport& request) override {
        from << QString::fromLatin1(context ? context->metaObject()->className() : "none") + QLatin1Char('/') +
                    request.mode;
    }
};

// Presses of one kind are told apart by the button's class, name, text and
// tooltip and the classes of its ancestors up to the page: the same button on
// every row of a list is pressed once.
QString signatureOf(const QWidget* widget, const QWidget* root) {
    // Compiled once: the walk asks this for every button of every page.
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    // A record's tag in a name: each new record (a copy made by a press)
    // would otherwise make its buttons a new kind, pressed again and again.
    static const QRegularExpression tag(QStringLiteral("[A-Z]{3}_[0-9A-Z]+_(?:[A-Z][0-9][a-z])+"));
    QString path;
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        path.prepend(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') +
                     QString(w->objectName()).remove(tag).remove(digits) + QLatin1Char('/'));
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        path += QLatin1Char('#') + button->objectName() + QLatin1Char('|') + button->text() + QLatin1Char('|') +
                button->toolTip();
    return path;
}

// Names and texts of what is not pressed (see the file's head).
bool skipped(const QAbstractButton* button) {
    static const QStringList names = {QStringLiteral("signOutButton")};
    return names.contains(button->objectName());
}

QList<AppDialogWindow*> openDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open << dialog;
    return open;
}

QMenu* openMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) return menu;
    return nullptr;
}

class Sweeper {
  public:
    Sweeper(Navigator* nav, SweepWarnings& warnings) : m_nav(nav), m_warnings(warnings) {}

    int presses = 0;
    QStringList pressedPdf; // the PDF buttons pressed, by where
    // Shown each page, dialog and menu the walk comes to, with where it is.
    std::function<void(const QString& where, QWidget* shown)> inspect;

    // Sweeps the page on top of the stack; `reopen` puts it back when a
    // press took it away (null for a form, which is then done).
    void sweepPage(const QString& where, int depth, const std::function<void()>& reopen) {
        QPointer<QWidget> page = m_nav->top();
        const int level = m_nav->count();
        QSet<QString> done;
        QHash<QString, int> revealed;
        QSet<QString> keyed;
        for (int round = 0; round < 400; ++round) {
            closeAbove(level);
            if (!page || m_nav->top() != page) {
                if (!reopen) return;
                // An earlier press answered late may take the page away
                // again as it opens (the login switch, once stored, ends the
                // session and returns to the first page): a few tries.
                for (int attempt = 0; attempt < 3; ++attempt) {
                    if (attempt > 0) QTest::qWait(100);
                    while (m_nav->count() >= level && m_nav->pop()) {
                    }
                    reopen();
                    settle();
                    page = m_nav->top();
                    if (m_nav->count() == level) break;
                }
                if (m_nav->count() != level) QFAIL(qPrintable(where + QStringLiteral(": the page did not open again")));
            }
            if (inspect) inspect(where, page);
            // A look at other sizes may have taken the page away.
            if (!page || m_nav->top() != page) continue;
            typeKeysOnce(where, page, keyed, depth);
            if (!page || m_nav->top() != page) continue;
            QAbstractButton* next = nextButton(page, done, revealed, round);
            if (!next) break;
            press(where, next, depth);
        }
        closeAbove(level);
    }

  private:
    // Buttons that close or leave what holds them go last, so that what they
    // close is swept first; of the others, the one revealed last (what a
    // press just opened) goes first, then the order of the page.
    static bool leaves(const QAbstractButton* button) {
        static const QStringList names = {"back", "close", "cancel", "leave"};
        static const QStringList texts = {"×", "بازگشت", "بستن", "انصراف"};
        const QString name = button->objectName().toLower();
        for (const QString& part : names)
            if (name.contains(part)) return true;
        return texts.contains(button->text().trimmed()) || button->inherits("AppBackButton");
    }
    static QAbstractButton* nextButton(QWidget* root, QSet<QString>& done, QHash<QString, int>& revealed,
                                       int round) {
        QAbstractButton* best = nullptr;
        QString bestSignature;
        std::pair<int, int> bestRank{-1, -1};
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || !button->isEnabled() || skipped(button)) continue;
            const QString signature = signatureOf(button, root);
            if (done.contains(signature)) continue;
            const int when = revealed.contains(signature) ? revealed.value(signature) : (revealed[signature] = round);
            const std::pair<int, int> rank{leaves(button) ? 0 : 1, when};
            if (rank > bestRank) {
                best = button;
                bestSignature = signature;
                bestRank = rank;
            }
        }
        if (best) done.insert(bestSignature);
        return best;
    }

    QString describe(const QAbstractButton* button) const {
        const QString text = button->text().simplified();
        return QString::fromLatin1(button->metaObject()->className()) + QStringLiteral(" '") +
               (button->objectName().isEmpty() ? QString() : button->objectName() + QLatin1Char(' ')) +
               (text.isEmpty() ? button->toolTip() : text) + QLatin1Char('\'');
    }

    void press(const QString& where, QAbstractButton* button, int depth) {
        const QString what = where + QStringLiteral(" > ") + describe(button);
        if (button->objectName() == QLatin1String("pdf") && ancestorOf<FastBuySellTableState>(button))
            pressedPdf << where;
        ++presses;
        step(what, depth, [button] { button->click(); });
    }

    template <typename T> static QWidget* ancestorOf(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (qobject_cast<T*>(w)) return w;
        return nullptr;
    }

    // One action of the user, under the watchdog. A menu it opens (a button's
    // own menu runs a loop of its own until it closes) is closed at once and
    // its next untaken action chosen afterwards; then what else opened is
    // answered.
    void step(const QString& what, int depth, const std::function<void()>& act) {
        if (qEnvironmentVariableIsSet("TOVINEL_SWEEP_TRACE")) std::fprintf(stderr, "step %s\n", qPrintable(what));
        m_warnings.where = what;
        QPointer<QAction> chosen;
        QTimer menuCloser;
        menuCloser.setInterval(10);
        QObject::connect(&menuCloser, &QTimer::timeout, [this, &chosen, &what] {
            if (QMenu* menu = openMenu()) {
                if (inspect) inspect(what + QStringLiteral(" > menu"), menu);
                if (!chosen) chosen = nextActionOf(menu);
                menu->hide();
            }
        });
        menuCloser.start();
        m_watchdog.arm(what);
        act();
        settle();
        if (QMenu* menu = openMenu()) {
            if (inspect) inspect(what + QStringLiteral(" > menu"), menu);
            if (!chosen) chosen = nextActionOf(menu);
            menu->hide();
            settle();
        }
        menuCloser.stop();
        m_watchdog.disarm();
        if (chosen && depth < kMaxDepth) {
            QAction* action = chosen;
            step(what + QStringLiteral(" > menu '") + action->text() + QLatin1Char('\''), depth + 1,
                 [action = QPointer<QAction>(action)] {
                     if (action) action->trigger();
                 });
        }
        answerWhatOpened(what, depth);
    }

    // The documented keys, once for each place the focus comes to rest in.
    void typeKeysOnce(const QString& where, QWidget* page, QSet<QString>& keyed, int depth) {
        // Where the focus rests, else the first field of a kind not typed in
        // yet (the focus does not always follow an editor opened on a tab).
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !page->isAncestorOf(focus)) focus = page;
        QString place = signatureOf(focus, page);
        const bool rested = !keyed.contains(place);
        if (!rested) {
            if (keyed.size() >= 12) return;
            focus = nullptr;
            for (QLineEdit* field : page->findChildren<QLineEdit*>()) {
                if (!field->isVisible() || !field->isEnabled() || keyed.contains(signatureOf(field, page))) continue;
                focus = field;
                place = signatureOf(field, page);
                break;
            }
            if (!focus) return;
            focus->setFocus(Qt::OtherFocusReason);
        }
        keyed.insert(place);
        const QPointer<QWidget> fallback = focus;
        const QPointer<QWidget> shown = page;
        static const char letters[] = {'N', 'S', 'P', 'T'};
        for (const char letter : letters) {
            // Ctrl+N in a field of a row adds a row with a field of its own.
            if (!rested && letter == 'N') continue;
            QPointer<QWidget> target = QApplication::focusWidget();
            if (!target || !page->isAncestorOf(target)) target = fallback ? fallback.data() : page;
            const QString what = where + QStringLiteral(" > Ctrl+") + QLatin1Char(letter) + QStringLiteral(" in ") +
                                 QString::fromLatin1(target->metaObject()->className());
            step(what, depth, [target, letter] {
                if (target) QTest::keyClick(target, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::ControlModifier);
            });
            if (!shown || m_nav->top() != shown) return;
        }
    }

    // Each time a menu of a kind opens, the next of its actions not yet
    // taken; null once all were.
    QAction* nextActionOf(QMenu* menu) {
        QSet<QString>& taken = m_menuAnswers[signatureOf(menu->parentWidget(), nullptr)];
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
            if (taken.contains(action->text())) continue;
            taken.insert(action->text());
            return action;
        }
        return nullptr;
    }

    // Answers the dialogs a step left open.
    void answerWhatOpened(const QString& where, int depth) {
        for (int guard = 0; guard < 50; ++guard) {
            const QList<AppDialogWindow*> dialogs = openDialogs();
            if (dialogs.isEmpty()) break;
            answerDialog(where, dialogs.back(), depth);
        }
    }

    // A dialog is the test's double of the user: each time a dialog of a kind
    // opens, it takes the next of its buttons not yet taken; once all were
    // taken, it dismisses it.
    void answerDialog(const QString& where, AppDialogWindow* dialog, int depth) {
        const QString kind = QString::fromLatin1(dialog->card()->metaObject()->className()) + QLatin1Char('#') +
                             dialog->card()->objectName();
        const QString here = where + QStringLiteral(" > dialog ") + kind;
        QSet<QString>& taken = m_dialogAnswers[kind];
        QPointer<AppDialogWindow> open = dialog;
        if (depth < kMaxDepth) {
            for (int round = 0; round < 40 && open && open->isVisible(); ++round) {
                if (inspect) inspect(here, dialog);
                // Its work may end while it is looked at (the update check's
                // answer comes from loopback at once), and the dialog with it.
                if (!open || !open->isVisible()) break;
                QHash<QString, int> revealed;
                QAbstractButton* next = nextButton(dialog, taken, revealed, round);
                if (!next) break;
                press(here, next, depth + 1);
            }
        }
        if (open && open->isVisible())
            step(here + QStringLiteral(" > dismissed"), kMaxDepth, [open] {
                if (open) open->finish(std::nullopt);
            });
    }

    // Pages a press pushed above `level` are swept once per kind, then
    // closed.
    void closeAbove(int level) {
        while (m_nav->count() > level) {
            QWidget* form = m_nav->top();
            const QString kind = QString::fromLatin1(form->metaObject()->className());
            if (!m_formsSwept.contains(kind) && m_depthNow < kMaxDepth) {
                m_formsSwept.insert(kind);
                ++m_depthNow;
                sweepPage(QStringLiteral("form ") + kind, m_depthNow, nullptr);
                --m_depthNow;
            }
            if (m_nav->count() > level) m_nav->pop();
            settle();
        }
    }

    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QTest::qWait(5);
        // An editor opened on a tab reads its books first; under load that
        // outlasts a few turns of the loop, and its buttons must be there.
        QDeadlineTimer deadline(5000);
        while (anEditorIsOpening() && !deadline.hasExpired())
            QTest::qWait(5);
    }
    static bool anEditorIsOpening() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (const FastBuySellTableState* editor : top->findChildren<FastBuySellTableState*>())
                if (!editor->isOpen()) return true;
            for (const AccBuySellTableState* editor : top->findChildren<AccBuySellTableState*>())
                if (!editor->isOpen() && !editor->hasOpenFailed()) return true;
        }
        return false;
    }

    static constexpr int kMaxDepth = 3;
    Navigator* m_nav;
    SweepWarnings& m_warnings;
    PressWatchdog m_watchdog;
    QHash<QString, QSet<QString>> m_dialogAnswers;
    QHash<QString, QSet<QString>> m_menuAnswers;
    QSet<QString> m_formsSwept;
    int m_depthNow = 0;
};

// --- What the pages show -----------------------------------------------------

// A text as shown, and whether its font draws Latin digits as Persian ones
// (the program's text family does; a font set on a widget may not).
struct SweepShownText {
    QString text;
    bool persianFigures = false;
    QString shownBy; // the widget's class and name
};

bool sweepDrawsPersianFigures(const QFont& font) { return QFontInfo(font).family() == AppFonts::persianFaNum(); }

// Every text a user reads on a shown widget and its shown children: labels
// (rich text as read), text blocks, buttons, fields with their placeholders,
// the cells and headers of lists and tables, the items of combo boxes and of
// a menu.
QList<SweepShownText> sweepShownTextsOf(QWidget* root) {
    QList<SweepShownText> texts;
    QString by;
    const auto add = [&texts, &by](const QString& text, const QFont& font) {
        if (!text.trimmed().isEmpty()) texts.append({text, sweepDrawsPersianFigures(font), by});
    };
    const auto addModel = [&add](const QAbstractItemModel* model, const QFont& font, int rowLimit) {
        if (!model) return;
        for (int row = 0; row < std::min(model->rowCount(), rowLimit); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QVariant own = model->data(index, Qt::FontRole);
                add(model->data(index).toString(), own.isValid() ? own.value<QFont>() : font);
            }
        for (int column = 0; column < model->columnCount(); ++column)
            add(model->headerData(column, Qt::Horizontal).toString(), font);
    };
    if (auto* menu = qobject_cast<QMenu*>(root))
        for (const QAction* action : menu->actions())
            if (action->isVisible()) add(action->text(), action->font().resolveMask() ? action->font() : menu->font());
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible()) continue;
        by = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
        const QFont font = widget->font();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            add(rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text(), font);
        } else if (auto* block = qobject_cast<TextBlock*>(widget)) {
            add(block->text(), font);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(button->text(), font);
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            // What a field holds is typing, in either digits; its hint is
            // the program's.
            add(field->placeholderText(), font);
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                add(box->itemText(i), font);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget);
                   view && !qobject_cast<QHeaderView*>(view) &&
                   view->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject) {
            // A view with a delegate of its own paints its cards itself.
            addModel(view->model(), font, 200);
        }
    }
    return texts;
}

// Words as they read when the zero-width non-joiner their spelling needs is
// left out; each stands alone (a longer word holding one is not a fault).
const QStringList& sweepWronglyJoinedWords() {
    static const QStringList words = {
        QStringLiteral("مشتریها"),   QStringLiteral("تأمینکننده"), QStringLiteral("تامینکننده"),
        QStringLiteral("تأمینکنندهها"), QStringLiteral("بانکها"),  QStringLiteral("صندوقها"),
        QStringLiteral("حسابها"),     QStringLiteral("حسابهای"),   QStringLiteral("هزینهها"),
        QStringLiteral("هزینههای"),   QStringLiteral("چکها"),      QStringLiteral("گزارشها"),
        QStringLiteral("ردیفها"),     QStringLiteral("نرخها"),     QStringLiteral("دستهها"),
        QStringLiteral("پرداختها"),   QStringLiteral("دریافتها"),  QStringLiteral("تمامصفحه"),
        QStringLiteral("پیشفرض"),     QStringLiteral("پیشفاکتور"), QStringLiteral("انتخابشده"),
        QStringLiteral("انتخابشدهها"), QStringLiteral("حذفشده"),   QStringLiteral("ثبتشده"),
        QStringLiteral("میشود"),      QStringLiteral("نمیشود"),    QStringLiteral("میکنید"),
        QStringLiteral("میتوانید"),   QStringLiteral("میخواهید"),  QStringLiteral("میماند"),
        QStringLiteral("نتیجهای"),    QStringLiteral("جابهجا"),    QStringLiteral("بیسند"),
        QStringLiteral("پیشفروش"),    QStringLiteral("پیشخرید"),   QStringLiteral("نمیتوان"),
        QStringLiteral("میتواند"),    QStringLiteral("بستهبندی"),  QStringLiteral("نمیخورد"),
    };
    return words;
}

// What may keep Latin digits, each for its reason: the seeded records' tags
// inside their names and codes (names and codes are shown as typed), the
// shortcut keys' names, and a saved file's path (shown as it is on disk).
QString sweepWithoutAllowedLatin(QString text) {
    static const QRegularExpression typed(QStringLiteral("[A-Z]{3}_[0-9]+"));
    static const QRegularExpression keys(QStringLiteral("\\bF[0-9]{1,2}\\b"));
    return text.remove(typed).remove(keys);
}

// The faults of what `shown` shows, each once, with where it was first met.
class ShownTextAudit {
  public:
    void read(const QString& where, QWidget* shown) {
        if (!shown) return;
        static const QRegularExpression latinDigit(QStringLiteral("[0-9]"));
        static const QRegularExpression word(QStringLiteral("[\\x{0600}-\\x{06FF}\\x{200C}]+"));
        // Stored codes where their Persian names are due.
        static const QRegularExpression code(QStringLiteral("\\b(IRT|IRR|PCS|SKU)\\b"));
        for (const auto& [text, persianFigures, by] : sweepShownTextsOf(shown)) {
            const bool path = by.endsWith(QStringLiteral("#path"));
            if (!persianFigures && !path &&
                sweepWithoutAllowedLatin(ShownWords::withoutIdentifiers(text)).contains(latinDigit))
                note(where + QStringLiteral(" in ") + by, QStringLiteral("Latin digits"), text);
            if (text.contains(code)) note(where, QStringLiteral("a stored code"), text);
            for (auto match = word.globalMatch(text); match.hasNext();)
                if (sweepWronglyJoinedWords().contains(match.next().captured()))
                    note(where, QStringLiteral("a word without its non-joiner"), text);
            for (const QString& wrong : ShownWords::misspellingsIn(text))
                note(where, QStringLiteral("a misspelling «") + wrong + u'»', text);
        }
    }
    QStringList faults;

  private:
    void note(const QString& where, const QString& what, const QString& text) {
        const QString key = what + QLatin1Char('|') + text;
        if (m_seen.contains(key)) return;
        m_seen.insert(key);
        faults << what + QStringLiteral(" «") + text + QStringLiteral("» at ") + where;
    }
    QSet<QString> m_seen;
};

} // namespace

class PageSweepTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();
    void everyPageTakesEveryPressAndShowsItRight_data();
    void everyPageTakesEveryPressAndShowsItRight();

  private:
    void seed();

    std::unique_ptr<SweepBooksRun> run_;
    std::unique_ptr<RecordingDesktopShell> desktop_;
    // The storage page's search is pressed: it probes loopback only.
    std::unique_ptr<LoopbackProbes> probes_;
    // The settings page's update check is pressed: it asks loopback.
    std::unique_ptr<LoopbackUpdateHost> updates_;
};

namespace {
// The system's print dialog would wait for a person: the sweep's user
// cancels it.
class CancellingPrintDialog final : public PdfPrintDialog {
  public:
    bool choose(QPrinter&, QWidget*) override { return false; }
    bool canPrint() const override { return true; }
};
CancellingPrintDialog sweepPrintDialog;
} // namespace

void PageSweepTest::init() {
    probes_ = std::make_unique<LoopbackProbes>();
    updates_ = std::make_unique<LoopbackUpdateHost>();
    PdfPrintDialog::install(&sweepPrintDialog);
    run_ = std::make_unique<SweepBooksRun>();
    desktop_ = std::make_unique<RecordingDesktopShell>();
    // The logo's file dialog answers as a user who cancels it.
    Setting::chooseSvgFile = [](QWidget*) { return QString(); };
    run_->open();
    seed();
}

void PageSweepTest::cleanup() {
    PdfPrintDialog::install(nullptr);
    if (GlassToast* toast = GlassToast::current()) delete toast;
    for (AppDialogWindow* dialog : openDialogs())
        delete dialog;
    _BuySellFactorsListState::setExportFlow(nullptr);
    AccountConfig::outflowPrompt() = nullptr;
    BooksStore::onReadOnlyWrite = nullptr;
    UserService::resetForTests();
    Database::hooks() = {};
    BooksRun::forget();
    Setting::chooseSvgFile = nullptr;
    AppTheme::setDarkMode(false);
    Folders::install(nullptr);
    desktop_.reset();
    run_.reset();
    QVERIFY2(probes_->beyond().isEmpty(), qPrintable(probes_->beyond().join(u',')));
    probes_.reset();
    updates_.reset();
}

void PageSweepTest::seed() { seedSweepBooks(); }

namespace {

// The parts of the walk: tiles by their keys, then the pages of the header
// and the strip. Each page stands in exactly one part.
struct WalkPart {
    const char* name;
    QStringList pages;
};
const QList<WalkPart>& sweepWalkParts() {
    static const QList<WalkPart> parts = {
        {"invoices",
         {"sell.factor", "sell.return", "sell.pre", "sell.fast", "buy.factor", "buy.return", "buy.pre", "buy.fast"}},
        {"money",
         {"finance.receipt", "finance.payment", "finance.checkbook", "payroll.manage", "finance.expense", "report.tax",
          "people.persons", "people.report", "people.banks", "people.sandogh"}},
        {"goods",
         {"product.products", "product.report", "product.inventory", "product.costMethod", "product.production",
          "report.profitLoss", "report.ledger", "report.financial", HomePages::settingsPage, HomePages::ratesPage,
          "page.users", HomePages::backupPage, HomePages::storagePage}},
    };
    return parts;
}

const QStringList& sweepHeaderPages() {
    static const QStringList pages = {QString::fromLatin1(HomePages::settingsPage),
                                      QString::fromLatin1(HomePages::ratesPage), QStringLiteral("page.users"),
                                      QString::fromLatin1(HomePages::backupPage),
                                      QString::fromLatin1(HomePages::storagePage)};
    return pages;
}

// The fast workspaces, whose editors take the PDF button and Ctrl+P.
const QHash<QString, QString>& sweepFastModes() {
    static const QHash<QString, QString> modes = {{QStringLiteral("sell.fast"), QStringLiteral("Sell")},
                                                  {QStringLiteral("buy.fast"), QStringLiteral("Buy")},
                                                  {QStringLiteral("sell.pre"), QStringLiteral("PreSell")},
                                                  {QStringLiteral("buy.pre"), QStringLiteral("PreBuy")}};
    return modes;
}

// What the audits call one kind of place: a page by where the walk opened
// it, a dialog by its card, a menu by its first actions.
QString sweepKindOf(const QString& where, QWidget* shown) {
    if (auto* dialog = qobject_cast<AppDialogWindow*>(shown))
        return QStringLiteral("dialog ") + QString::fromLatin1(dialog->card()->metaObject()->className()) +
               QLatin1Char('#') + dialog->card()->objectName();
    if (auto* menu = qobject_cast<QMenu*>(shown)) {
        QStringList first;
        for (const QAction* action : menu->actions())
            if (first.size() < 3 && !action->isSeparator()) first << action->text();
        return QStringLiteral("menu ") + first.join(u',');
    }
    return where.section(QStringLiteral(" > "), 0, 0) + QLatin1Char(' ') +
           QString::fromLatin1(shown->metaObject()->className());
}

} // namespace

void PageSweepTest::everyPageTakesEveryPressAndShowsItRight_data() {
    QTest::addColumn<QStringList>("pages");
    for (const WalkPart& part : sweepWalkParts())
        QTest::newRow(part.name) << part.pages;
}

// The pages of one part, each opened as a user opens it (a tile from the
// home page, a header page by its key) and swept.
void PageSweepTest::everyPageTakesEveryPressAndShowsItRight() {
    QFETCH(QStringList, pages);
    // As the program starts: the wheel guarded, the theme and text family
    // in force.
    WheelGuard::install();
    AppTheme::setDarkMode(false);
    AppTheme::setTextFamily(AppTheme::defaultTextFamily());
    SweepExportFlow exports;
    _BuySellFactorsListState::setExportFlow(&exports);
    SweepWarnings warnings;
    Window w({}, {1200, 800});
    Sweeper sweeper(w.nav, warnings);

    // The parts together hold every tile and header page once.
    QStringList tileKeys;
    for (const HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
        tileKeys << card->tile().permissionKey;
    QCOMPARE(tileKeys.size(), 26);
    QStringList inParts;
    for (const WalkPart& part : sweepWalkParts())
        inParts << part.pages;
    QStringList everyPage = tileKeys + sweepHeaderPages();
    std::sort(inParts.begin(), inParts.end());
    std::sort(everyPage.begin(), everyPage.end());
    QCOMPARE(inParts, everyPage);

    ShownTextAudit texts;
    WheelCheck wheels;
    LayoutAudit layout(w.window.get());
    layout.found = [](const QString& fault) { std::fprintf(stderr, "layout fault: %s\n", qPrintable(fault)); };
    sweeper.inspect = [&](const QString& where, QWidget* shown) {
        if (!shown) return;
        texts.read(where, shown);
        const QString kind = sweepKindOf(where, shown);
        wheels.turnOver(where, kind, shown);
        layout.look(where, kind, shown);
    };
    if (pages.contains(tileKeys.first())) sweeper.inspect(QStringLiteral("home"), w.home);

    for (const QString& key : pages) {
        QElapsedTimer spent;
        spent.start();
        const int pressed = sweeper.presses;
        const qint64 auditing = layout.spentMs;
        std::function<void()> open;
        if (tileKeys.contains(key)) {
            open = [&w, key] {
                for (HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
                    if (card->tile().permissionKey == key) {
                        QTest::mouseClick(card, Qt::LeftButton);
                        return;
                    }
            };
            open();
            QCOMPARE(w.nav->count(), 2);
            sweeper.sweepPage(QStringLiteral("tile ") + key, 0, open);
        } else {
            open = [&w, key] { HomePages::open(w.home, key); };
            open();
            sweeper.sweepPage(key, 0, open);
        }
        w.nav->popToFirst();
        QCoreApplication::processEvents();
        // The same area's pages in the other states the books hold them.
        for (const SweepStatePage& state : sweepStatePages()) {
            if (state.tile != key) continue;
            w.nav->push(state.make());
            sweeper.sweepPage(QStringLiteral("state ") + state.name, 1, nullptr);
            w.nav->popToFirst();
            QCoreApplication::processEvents();
        }
        if (QTest::currentTestFailed()) return;
        // Where the walk's time goes, page by page (the parts are cut by it).
        std::fprintf(stderr, "walked %s: %lld ms, %d presses, %lld ms of layout looks\n", qPrintable(key),
                     static_cast<long long>(spent.elapsed()), sweeper.presses - pressed,
                     static_cast<long long>(layout.spentMs - auditing));
    }

    // The fast workspaces' editors took their PDF button and Ctrl+P (the
    // editor is the page that asks).
    int fastPages = 0;
    for (const QString& key : pages) {
        if (!sweepFastModes().contains(key)) continue;
        ++fastPages;
        const QString from = QStringLiteral("FastBuySellTableState/") + sweepFastModes().value(key);
        QVERIFY2(exports.from.count(from) >= 2, qPrintable(from + QStringLiteral(": ") + exports.from.join(u',')));
    }
    QVERIFY2(sweeper.pressedPdf.size() >= fastPages, qPrintable(sweeper.pressedPdf.join(u',')));
    std::fprintf(stderr, "%d presses, %d layout looks in %lld ms\n", sweeper.presses, layout.looks,
                 static_cast<long long>(layout.spentMs));
    std::fprintf(stderr, "the wheel came to %d of the %d value controls it met (%d held, shown or not)\n",
                 int(wheels.turned.size()), int(wheels.present.size()), int(wheels.held.size()));
    if (qEnvironmentVariableIsSet("TOVINEL_SWEEP_TRACE"))
        for (const QString& control : std::as_const(wheels.turned))
            std::fprintf(stderr, "wheel over %s\n", qPrintable(control));
    if (qEnvironmentVariableIsSet("TOVINEL_SWEEP_TRACE"))
        for (const QString& control : std::as_const(wheels.unreached))
            std::fprintf(stderr, "wheel not over %s\n", qPrintable(control));
    QVERIFY2(warnings.seen.isEmpty(), qPrintable(warnings.seen.join(u'\n')));
    QVERIFY2(texts.faults.isEmpty(), qPrintable(QString::number(texts.faults.size()) + QStringLiteral(" faults:\n") +
                                                texts.faults.join(u'\n')));
    QVERIFY2(wheels.faults.isEmpty(), qPrintable(wheels.faults.join(u'\n')));
    // Those held only hidden, in a state the walk's books do not give (one
    // warehouse, no rows yet), are named here for a state page to show them.
    for (const QString& control : wheels.missed(true))
        if (control.endsWith(QStringLiteral("(never shown)")))
            std::fprintf(stderr, "wheel: held but never shown: %s\n", qPrintable(control));
    // A control the wheel never came to was not checked: the check must reach
    // every value control the part's pages show.
    const QStringList missed = wheels.missed();
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("the wheel did not come to:\n") + missed.join(u'\n')));
    QVERIFY2(layout.faults.isEmpty(), qPrintable(QString::number(layout.faults.size()) +
                                                 QStringLiteral(" layout faults:\n") + layout.faults.join(u'\n')));
}

QTEST_MAIN(PageSweepTest)
#include "PageSweepTest.moc"
