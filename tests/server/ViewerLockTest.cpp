// The read-only input lock with real widgets offscreen: every kind of entry
// refuses clicks, Tab, Persian typing, paste and drops while the books are
// read-only, marked fields and editable screens take typing, a focused entry
// loses the focus silently when the mode starts, the toast comes at most once
// per interval; then every page of the home screen, and the forms its "new"
// buttons open, swept the same way.
#include "home/HomeTestSupport.h"

#include "auth/AccountService.h"
#include "auth/ui/CountryPicker.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneAccountPanel.h"
#include "auth/ui/PhoneLoginPage.h"
#include "core/ControllerRegistry.h"
#include "home/HomeLayouts.h"
#include "home/HomePages.h"
#include "inventory/ui/InventoryPage.h"
#include "server/ui/ConnectionGuard.h"
#include "server/ui/StoragePanel.h"
#include "server/ui/ViewerFrame.h"
#include "server/ui/ViewerInputLock.h"
#include "container/Completion.h"
#include "storage/StorageService.h"
#include "storage/WriteOutcome.h"
#include "support/Await.h"
#include "widgets/Glyphs.h"
#include "support/Gallery.h"
#include "support/ShownWords.h"
#include "support/TypeText.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/JalaliDateField.h"
#include "widgets/Navigator.h"
#include "widgets/PriceInput.h"
#include "widgets/TextBlock.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <functional>

using namespace HomeTest;

namespace {

// The lock's 3 s interval, stepped by hand.
std::vector<std::shared_ptr<Completion>>* lockWaits = nullptr;

void lockStepInterval() {
    std::vector<std::shared_ptr<Completion>> due = std::move(*lockWaits);
    lockWaits->clear();
    for (auto& gate : due) gate->finish();
    QCoreApplication::processEvents();
}

// What an entry shows, whatever its kind.
QString shownText(QWidget* entry) {
    if (auto* line = qobject_cast<QLineEdit*>(entry)) return line->text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(entry)) return spin->text();
    if (auto* combo = qobject_cast<QComboBox*>(entry)) return combo->currentText();
    if (auto* text = qobject_cast<QTextEdit*>(entry)) return text->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(entry)) return plain->toPlainText();
    if (auto* date = qobject_cast<JalaliDateField*>(entry)) return date->composed();
    return {};
}

// Where keys go for an entry: its own line edit inside a box, else itself.
QWidget* keyTarget(QWidget* entry) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(entry))
        if (auto* line = spin->findChild<QLineEdit*>()) return line;
    if (auto* combo = qobject_cast<QComboBox*>(entry))
        if (combo->lineEdit()) return combo->lineEdit();
    if (auto* text = qobject_cast<QTextEdit*>(entry)) return text->viewport();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(entry)) return plain->viewport();
    return entry;
}

// Click, Tab into, Persian typing, paste and a text drop, one after another.
void tryEveryWayIn(QWidget* entry) {
    QWidget* target = keyTarget(entry);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    entry->setFocus(Qt::TabFocusReason);
    typeText(target, QStringLiteral("سلام۱۲"));
    QApplication::clipboard()->setText(QStringLiteral("چسب"));
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QInputMethodEvent ime(QString(), {});
    ime.setCommitString(QStringLiteral("متن"));
    QApplication::sendEvent(target, &ime);
    QMimeData mime;
    mime.setText(QStringLiteral("رها"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
}

// A form a page opens from its "new" button: the buttons clicked in turn
// (found by object name on the page on top or in an open dialog), what each
// shows swept on the way; `prepare` first readies the page (another tab, for
// another form).
struct LockForm {
    const char* page;
    QList<const char*> buttons;
    std::function<void(QWidget*)> prepare{};
};

const std::vector<LockForm>& lockForms() {
    static const std::vector<LockForm> forms = {
        {"sell.factor", {"newFactor", "addItem"}},
        {"sell.return", {"newFactor"}},
        {"sell.pre", {"newFactor", "addItem"}},
        {"sell.fast", {"newFactor", "addItem"}},
        {"buy.factor", {"newFactor", "addItem"}},
        {"buy.return", {"newFactor"}},
        {"buy.pre", {"newFactor", "addItem"}},
        {"buy.fast", {"newFactor", "addItem"}},
        {"finance.receipt", {"new"}},
        {"finance.payment", {"new"}},
        {"finance.checkbook", {"newPaid"}},
        {"finance.checkbook", {"newReceived"}},
        {"finance.expense", {"expence-new"}},
        {"payroll.manage", {"payroll-rates"}},
        {"payroll.manage", {"payroll-employees", "payroll-add-employee", "pickerRow"}},
        {"people.persons", {"newPerson"}},
        {"people.banks", {"newAccount"}},
        {"people.sandogh", {"newAccount"}},
        {"product.products", {"newProduct"}},
        {"product.inventory", {"inventory-new"}},
        {"product.inventory",
         {"inventory-new"},
         [](QWidget* page) {
             static_cast<InventoryPage*>(page)->setCurrentTab(InventoryPage::warehousesTab);
         }},
        {"product.costMethod", {"cost-method-new", "emptyState"}},
        {"product.production", {"production-new"}},
        {"page.users", {"newUser"}},
    };
    return forms;
}

// Just enough of a book for every form to open: a person to employ, a
// second warehouse to move goods to, a product and a cost method to produce.
void lockSmallBook() {
    setList(Database::personCTRL(), "PersonsList",
            Json::array({Json::object({{"Tag", "PRS_1"}, {"Name", "علی رضایی"}})}));
    setList(
        Database::productCTRL(), "Warehouses",
        Json::array({Json::object({{"Tag", "WA"}, {"ID", 2}, {"Name", "انبار الف"}, {"IsActive", true}})}));
    setList(Database::productCTRL(), "ProductsList",
            Json::array({Json::object({{"Tag", "SCR"}, {"Name", "پیچ"}, {"Unit", "عدد"}})}));
    const Json row = Json::object({{"Tag", "R1"}, {"Name", "پیچ"}, {"Enable", true}, {"Quantity", 2.0},
                                   {"Price", 50.0}, {"Total", 100.0}, {"Unit", "عدد"}, {"Sign", ""},
                                   {"Currency", "IRT"}, {"Ref", 1.0}, {"ProductTag", "SCR"}});
    setList(Database::productionCTRL(), "MasterList",
            Json::array({Json::object({{"Name", "کیف"}, {"Tag", "PRO_1"}, {"Lock", false},
                                       {"CreateDate", 1000}, {"EditDate", 1000},
                                       {"Items", Json::array({row})},
                                       {"FinalCurrency", nullptr}, {"FinalRates", Json::object()},
                                       {"AdjustPercent", 0.0}})}));
}

QList<AppDialogWindow*> openDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible()) open << dialog;
    return open;
}

// Events, then the pages and dialogs gone meanwhile really deleted.
void lockSettle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the paints of a widget.
class ViewerPaints final : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }
};

void closeDialogs() {
    for (AppDialogWindow* dialog : openDialogs()) dialog->finish(std::nullopt);
    lockSettle();
}

// What is on screen: the page on top and every open dialog.
QList<QWidget*> shownRoots(Navigator* nav) {
    QList<QWidget*> roots = {nav->top()};
    for (AppDialogWindow* dialog : openDialogs()) roots << dialog;
    return roots;
}

QList<QWidget*> shownEntries(Navigator* nav) {
    QList<QWidget*> entries;
    for (QWidget* root : shownRoots(nav))
        for (QWidget* widget : root->findChildren<QWidget*>())
            if (widget->isVisible() && ViewerInputLock::entryOf(widget) == widget) entries << widget;
    return entries;
}

// A shown button by its name, or the action of a shown empty state.
QAbstractButton* shownButton(Navigator* nav, const char* name) {
    for (QWidget* root : shownRoots(nav))
        for (QWidget* named : root->findChildren<QWidget*>(QString::fromLatin1(name))) {
            auto* button = qobject_cast<QAbstractButton*>(named);
            if (auto* empty = qobject_cast<EmptyStateCard*>(named)) button = empty->actionButton();
            if (button && button->isVisible() && button->isEnabled()) return button;
        }
    return nullptr;
}

} // namespace

class ViewerLockTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<Run> run_;
    std::vector<std::shared_ptr<Completion>> waits_;

    static QString toastCaption() { return GlassToast::current() ? GlassToast::current()->caption() : QString(); }

  private slots:
    void init() {
        run_ = std::make_unique<Run>();
        ControllerRegistry::make<AccountController>();
        lockWaits = &waits_;
        Database::hooks().wait = [](int) -> QCoro::Task<void> {
            auto gate = std::make_shared<Completion>();
            lockWaits->push_back(gate);
            co_await Completion::wait(gate);
        };
        ViewerInputLock::install();
    }
    void cleanup() {
        StorageService::storageCTRL().setViewer(false);
        ViewerInputLock::resetForTests();
        lockStepInterval();
        if (GlassToast* toast = GlassToast::current()) delete toast;
        Database::hooks() = {};
        lockWaits = nullptr;
        run_.reset();
    }

    void everyKindOfEntryRefusesInputWhileMarkedOnesTakeIt() {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* nav = new Navigator;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new ViewerFrame(new EscapeToBack(nav)));
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* plain = new QLineEdit(QStringLiteral("نام"));
        auto* price = new QLineEdit(QStringLiteral("۱۰۰"));
        price->setValidator(priceInputFormatters());
        auto* spin = new QSpinBox;
        spin->setValue(3);
        auto* real = new QDoubleSpinBox;
        real->setValue(1.5);
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems({QStringLiteral("یک"), QStringLiteral("دو")});
        auto* rich = new QTextEdit(QStringLiteral("یادداشت"));
        auto* note = new QPlainTextEdit(QStringLiteral("شرح"));
        QString dateText = QStringLiteral("1403/02/05");
        auto* date = new JalaliDateField({.value = dateText, .onChanged = [&dateText](const QString& t) { dateText = t; }});
        auto* search = viewerAllowed(new QLineEdit);
        auto* screen = viewerEditableScreen(new QWidget);
        auto* inScreen = new QLineEdit(screen);
        for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(price), static_cast<QWidget*>(spin),
                           static_cast<QWidget*>(real), static_cast<QWidget*>(combo), static_cast<QWidget*>(rich),
                           static_cast<QWidget*>(note), static_cast<QWidget*>(date), static_cast<QWidget*>(search),
                           screen})
            column->addWidget(w);
        nav->push(page);
        window.resize(700, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // A field focused when the mode starts loses the focus without a toast.
        plain->setFocus();
        QVERIFY(plain->hasFocus());
        StorageService::storageCTRL().setViewer(true);
        QTRY_VERIFY(!plain->hasFocus());
        QVERIFY(!GlassToast::current());

        const QList<QWidget*> refused = {plain, price, spin, real, combo, rich, note, date};
        for (QWidget* entry : refused) {
            const QString before = shownText(entry);
            const QString dateBefore = dateText;
            tryEveryWayIn(entry);
            QTRY_VERIFY2(!entry->hasFocus() && !keyTarget(entry)->hasFocus(), entry->metaObject()->className());
            QCOMPARE(shownText(entry), before);
            QCOMPARE(dateText, dateBefore);
        }
        // One toast for all of them: the interval has not passed.
        QCOMPARE(toastCaption(), QStringLiteral("حالت فقط‌نمایش"));
        delete GlassToast::current();
        tryEveryWayIn(plain);
        QVERIFY(!GlassToast::current());
        lockStepInterval();
        tryEveryWayIn(plain);
        QCOMPARE(toastCaption(), QStringLiteral("حالت فقط‌نمایش"));
        QCOMPARE(plain->text(), QStringLiteral("نام"));

        for (QLineEdit* allowed : {search, inScreen}) {
            allowed->setFocus();
            typeText(allowed, QStringLiteral("علی۱"));
            QCoreApplication::processEvents();
            QVERIFY(allowed->hasFocus());
            QCOMPARE(allowed->text(), QStringLiteral("علی۱"));
        }

        // Out of the mode everything is editable again and the banner goes.
        StorageService::storageCTRL().setViewer(false);
        typeText(plain, QStringLiteral("ب"));
        QCOMPARE(plain->text(), QStringLiteral("نامب"));
        QVERIFY(window.findChild<ViewerBanner*>()->isHidden());
    }

    // The screens that stay editable mark themselves where they are made:
    // every shown field of the sign-in pages, the account-phone panel, the
    // country picker and the storage panel (and one more put inside each, as
    // the account panel has none of its own) takes typing in read-only mode.
    void editableScreensTakeTyping() {
        const std::vector<std::pair<const char*, std::function<QWidget*()>>> screens = {
            {"LoginPage", [] { return new LoginPage; }},
            {"PhoneLoginPage", [] { return new PhoneLoginPage; }},
            {"PhoneAccountPanel", [] { return new PhoneAccountPanel; }},
            {"CountryPicker", [] { return new CountryPicker; }},
            {"StoragePanel", [] { return new StoragePanel(false); }},
        };
        StorageService::storageCTRL().setViewer(true);
        for (const auto& [name, make] : screens) {
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            QWidget* screen = make();
            layout->addWidget(screen);
            new QLineEdit(screen);
            window.resize(700, 900);
            window.show();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            int typed = 0;
            for (QLineEdit* line : window.findChildren<QLineEdit*>()) {
                if (!line->isVisible() || !line->isEnabled() || line->isReadOnly()) continue;
                const QString where = QString::fromLatin1(name) + QLatin1Char('#') + line->objectName();
                QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(5, 5));
                line->setFocus(Qt::TabFocusReason);
                const QString before = line->text();
                typeText(line, QStringLiteral("۱۲"));
                QCoreApplication::processEvents();
                QVERIFY2(line->hasFocus(), qPrintable(where));
                QVERIFY2(line->text() != before, qPrintable(where));
                ++typed;
            }
            QVERIFY2(typed > 1 || QLatin1String(name) == QLatin1String("PhoneAccountPanel"), name);
        }
        QVERIFY(!GlassToast::current());
    }

    // The banner wide and narrow and the explanation, in both themes.
    void screens() {
        StorageController& c = StorageService::storageCTRL();
        c.setViewerSince(QDateTime(QDate(2024, 4, 24), QTime(9, 7)));
        c.setUnsent(2);
        c.setViewerMessage(QStringLiteral("سرور PostgreSQL (127.0.0.1:5432) پاسخ نمی‌دهد."));
        c.setViewer(true);
        for (const auto& [name, width] : {std::pair{QStringLiteral("viewer-banner-wide"), 1000},
                                          std::pair{QStringLiteral("viewer-banner-narrow"), 420}}) {
            QStringList warnings = Gallery::render(
                name,
                [] { return Gallery::sheet({new ViewerFrame(new QWidget)}, 0, true); },
                QSize(width, 120));
            warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        }
        ViewerExplanationDialog body;
        const QStringList points = body.points();
        QCOMPARE(points.size(), 5);
        QVERIFY(points[2].contains(QStringLiteral("(۱۴۰۳/۰۲/۰۵ — ۰۹:۰۷)")));
        QVERIFY(points[3].startsWith(QStringLiteral("۲ تغییری")));
        c.setUnsent(0);
        c.setViewerSince(std::nullopt);
        QCOMPARE(body.points().size(), 4);
        QVERIFY(body.points()[2].endsWith(QStringLiteral("گرفته است.")));
        c.setUnsent(2);
        c.setViewerSince(QDateTime(QDate(2024, 4, 24), QTime(9, 7)));
        QStringList warnings = Gallery::render(QStringLiteral("viewer-explanation"), [] {
            return Gallery::sheet({new AppDialogShell(Glyphs::cloudOff, QStringLiteral("اتصال به سرور برقرار نیست"),
                                                      viewerTone(), new ViewerExplanationDialog, {.maxWidth = 440})});
        }, QSize(440, 640));
        warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // The explanation's last line names the server the books wait for,
    // whichever way read-only mode began, its address a left-to-right run in
    // Latin digits.
    void theReasonNamesTheServer() {
        StorageController& c = StorageService::storageCTRL();
        const PgSettings before = c.settings();
        PgSettings settings = before;
        settings.host = QStringLiteral("192.168.7.5"); // a setting only: nothing is reached
        settings.port = 5433;
        c.setSettings(settings);
        const QString address = ElementStyle::isolatedLtr(QStringLiteral("192.168.7.5:5433"));
        const QStringList messages = {
            ConnectionGuard::unreachableText(settings),
            QStringLiteral("سرور PostgreSQL در دسترس نیست. روشن بودن سرور و آدرس آن را بررسی کنید."), QString()};
        for (const QString& message : messages) {
            c.setViewerMessage(message);
            ViewerExplanationDialog body;
            auto* reason = body.findChild<TextBlock*>(QStringLiteral("viewerReason"));
            QVERIFY2(reason, qPrintable(message));
            QVERIFY2(reason->text().count(address) == 1, qPrintable(reason->text()));
            if (!message.isEmpty()) QVERIFY(reason->text().startsWith(message));
        }
        c.setViewerMessage(QString());
        c.setSettings(before);
    }

    // Read-only mode has one name: a refused save spells it as the banner
    // and the lock's toast do.
    void aRefusedSaveNamesTheModeAsTheBannerDoes() {
        const QString refused = WriteOutcome::readOnlyText();
        QVERIFY2(ShownWords::misspellingsIn(refused).isEmpty(), qPrintable(refused));
        QVERIFY2(refused.contains(Database::readOnlyCaption()), qPrintable(refused));
    }

    // The field that held the focus when the mode began gets it back as the
    // explanation closes and loses it again at once, without the toast:
    // nobody tried to type.
    void closingTheExplanationTellsNothing() {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* nav = new Navigator;
        (new QVBoxLayout(&window))->addWidget(new ViewerFrame(new EscapeToBack(nav)));
        auto* page = new QWidget;
        auto* field = new QLineEdit(QStringLiteral("نام"), page);
        nav->push(page);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QVERIFY(field->hasFocus());
        StorageService::storageCTRL().setViewer(true);
        QCoro::Task<void> shown = showViewerExplanation();
        QTRY_COMPARE(openDialogs().size(), 1);
        auto* understood = openDialogs().value(0)->findChild<QPushButton*>(QStringLiteral("viewerUnderstood"));
        QVERIFY(understood);
        QTest::mouseClick(understood, Qt::LeftButton);
        await(std::move(shown));
        QTRY_VERIFY(openDialogs().isEmpty());
        QTRY_VERIFY(window.isActiveWindow());
        lockSettle();
        lockSettle();
        QVERIFY(!field->hasFocus());
        QCOMPARE(toastCaption(), QString());
        // Trying it is still told.
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(toastCaption(), QStringLiteral("حالت فقط‌نمایش"));
    }

    // The explanation as a dialog over a window follows the guard while it
    // is open: its points change with what they say, the dimmed window
    // behind it (the banner's countdown and checks) is drawn again as the
    // guard's state changes, and it goes once read-only mode ends.
    void theExplanationFollowsTheGuard() {
        StorageController& c = StorageService::storageCTRL();
        c.setViewerSince(std::nullopt);
        c.setUnsent(0);
        c.setViewerMessage(QString());
        c.setViewer(true);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* nav = new Navigator;
        (new QVBoxLayout(&window))->addWidget(nav);
        nav->push(new QWidget);
        window.resize(1024, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppDialogShellOptions options;
        options.actions = {AppDialogShell::filledButton(QStringLiteral("متوجه شدم"), viewerTone())};
        options.maxWidth = 440;
        QCoro::Task<std::optional<QVariant>> shown = AppDialog::showAppDialog(
            nav, viewerTone(), Glyphs::cloudOff, QStringLiteral("اتصال به سرور برقرار نیست"),
            new ViewerExplanationDialog, options);
        QTRY_COMPARE(openDialogs().size(), 1);
        const auto points = [] {
            lockSettle();
            return openDialogs().value(0)->card()->findChildren<TextBlock*>(QStringLiteral("viewerPoint")).size();
        };
        QCOMPARE(points(), 4);
        // More to say while it is open: a time, kept changes, the server's words.
        c.setViewerSince(QDateTime(QDate(2024, 4, 24), QTime(9, 7)));
        c.setUnsent(2);
        c.setViewerMessage(QStringLiteral("سرور PostgreSQL (127.0.0.1:5432) پاسخ نمی‌دهد."));
        QCOMPARE(points(), 5);
        // The card grows with its text: no line of it hidden behind a scroll
        // bar while the window has room, wide or narrow.
        const auto fits = [] {
            lockSettle();
            QWidget* card = openDialogs().value(0)->card();
            auto* scroll = card->findChild<QScrollArea*>();
            return scroll && !scroll->verticalScrollBar()->isVisible() &&
                   card->height() >= card->heightForWidth(card->width());
        };
        QVERIFY(fits());
        c.setViewerMessage(QStringLiteral("سرور PostgreSQL (127.0.0.1:5432) پاسخ نمی‌دهد؛ شاید خاموش است یا "
                                          "دیوار آتش راه را بسته است. نشانی و درگاه را در تنظیمات اتصال ببینید."));
        QVERIFY(fits());
        window.resize(420, 800);
        QVERIFY(fits());
        window.resize(1024, 800);
        // The guard's state changes under it (a check, the countdown): the
        // dimmed window behind it, banner and all, is drawn again.
        ViewerPaints paints;
        openDialogs().value(0)->installEventFilter(&paints);
        lockSettle();
        paints.count = 0;
        Q_EMIT ConnectionGuard::notifier().changed(QStringLiteral("checking"));
        QTRY_VERIFY(paints.count > 0);
        openDialogs().value(0)->removeEventFilter(&paints);
        // The server is back.
        c.setViewer(false);
        QTRY_VERIFY(openDialogs().isEmpty());
        QVERIFY(!await(std::move(shown)).has_value());
    }

    // Every page of the home screen in read-only mode, and the forms its
    // "new" buttons open: each visible entry not marked refuses input and
    // keeps no focus, each marked one takes typing.
    void everyHomePageIsLocked() {
        lockSmallBook();
        Window w({}, {1200, 800});
        QStringList keys;
        for (const HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
            keys << card->tile().permissionKey;
        QVERIFY(!keys.isEmpty());
        keys << QString::fromLatin1(HomePages::settingsPage) << QString::fromLatin1(HomePages::ratesPage)
             << QString::fromLatin1(HomePages::backupPage) << QStringLiteral("page.users");
        keys.removeDuplicates();
        for (const LockForm& form : lockForms())
            QVERIFY2(keys.contains(QString::fromLatin1(form.page)), form.page);

        // A field of a form focused before the mode starts loses the focus
        // without a toast.
        HomePages::open(w.home, QStringLiteral("people.persons"));
        lockSettle();
        QAbstractButton* newPerson = shownButton(w.nav, "newPerson");
        QVERIFY(newPerson);
        QTest::mouseClick(newPerson, Qt::LeftButton);
        lockSettle();
        QLineEdit* early = nullptr;
        for (QWidget* entry : shownEntries(w.nav))
            if (auto* line = qobject_cast<QLineEdit*>(entry); line && !ViewerInputLock::isAllowed(line))
                early = line;
        QVERIFY(early);
        early->setFocus();
        QTRY_VERIFY(early->hasFocus());
        StorageService::storageCTRL().setViewer(true);
        QTRY_VERIFY(!early->hasFocus());
        QVERIFY(!GlassToast::current());
        closeDialogs();
        w.nav->popToFirst();
        lockSettle();

        int refused = 0, allowed = 0;
        QStringList faults;
        // Tries every way into each entry not seen before (weak, so that a
        // new entry at a freed address still counts).
        std::vector<QPointer<QWidget>> seen;
        auto sweep = [&](const QString& where) {
            int swept = 0;
            for (QWidget* entry : shownEntries(w.nav)) {
                if (!entry->isVisible() || std::find(seen.begin(), seen.end(), entry) != seen.end()) continue;
                seen.emplace_back(entry);
                ++swept;
                const QString at = where + QLatin1Char(' ') +
                                   QString::fromLatin1(entry->metaObject()->className()) + QLatin1Char('#') +
                                   entry->objectName();
                if (ViewerInputLock::isAllowed(entry)) {
                    auto* line = qobject_cast<QLineEdit*>(entry);
                    if (!line) continue;
                    line->setFocus();
                    typeText(line, QStringLiteral("۱"));
                    if (!line->text().endsWith(QStringLiteral("۱")))
                        faults << at + QStringLiteral(": marked, refused");
                    line->clear();
                    ++allowed;
                    continue;
                }
                const QString before = shownText(entry);
                tryEveryWayIn(entry);
                const auto focusGone = [&] { return !entry->hasFocus() && !keyTarget(entry)->hasFocus(); };
                if (!QTest::qWaitFor(focusGone, 1000))
                    faults << at + QStringLiteral(": kept the focus");
                if (shownText(entry) != before)
                    faults << at + QStringLiteral(": changed to ") + shownText(entry);
                ++refused;
            }
            return swept;
        };
        for (const QString& key : keys) {
            HomePages::open(w.home, key);
            lockSettle();
            QWidget* page = w.nav->top();
            seen.clear();
            sweep(key);
            for (const LockForm& form : lockForms()) {
                if (key != QLatin1String(form.page)) continue;
                if (form.prepare) form.prepare(page);
                lockSettle();
                QString where = key;
                int swept = 0;
                for (const char* name : form.buttons) {
                    where += QLatin1Char('/') + QString::fromLatin1(name);
                    lockSettle();
                    QAbstractButton* button = shownButton(w.nav, name);
                    if (!button) {
                        faults << where + QStringLiteral(": no such button");
                        break;
                    }
                    QTest::mouseClick(button, Qt::LeftButton);
                    lockSettle();
                    swept += sweep(where);
                }
                if (swept == 0) faults << where + QStringLiteral(": no form with entries opened");
                closeDialogs();
                while (w.nav->top() != page && w.nav->pop()) lockSettle();
            }
            closeDialogs();
            w.nav->popToFirst();
            lockSettle();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(refused > 0);
        QVERIFY(allowed > 0);
    }
};

QTEST_MAIN(ViewerLockTest)
#include "ViewerLockTest.moc"
