// Books in a temporary documents folder for the payroll home, rates and
// employees pages: a still clock on a chosen Jalali day, a window with the
// page stack under the Escape frame, employees as person records, and
// look-ups of what shows. On request the books live on the fake server,
// where they can refuse writes.
#pragma once

#include "core/DataController.h"
#include "home/LayoutAudit.h"
#include "core/Database.h"
#include "payroll/PayrollService.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/Jalali.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/LedgerBadge.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QtTest>
#include <memory>

class PayrollPagesHarness {
  public:
    static inline const QString kPhone = QStringLiteral("+989121234567");

    explicit PayrollPagesHarness(const JalaliDate& today = {1403, 7, 10})
        : clock(QDateTime(Jalali::toGregorian(today), QTime(10, 0))), folders(tmp.path()) {
        Folders::install(&folders);
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1000, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(new EscapeToBack(nav));
        nav->push(new QWidget);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    }
    ~PayrollPagesHarness() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        for (AppDialogWindow* dialog : dialogs()) delete dialog;
        BooksStore::onReadOnlyWrite = nullptr;
        window.reset();
        await(StorageService::flush());
        BooksRun::forget();
        Folders::install(nullptr);
        server.reset();
    }
    PayrollPagesHarness(const PayrollPagesHarness&) = delete;
    PayrollPagesHarness& operator=(const PayrollPagesHarness&) = delete;

    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        BooksRun::forget();
        BooksRun::registerControllers();
        await(Database::databaseInit(kPhone));
    }
    // The section refuses every write, quietly.
    static void makeReadOnly(DataController& controller) {
        dynamic_cast<PostgresBackend*>(controller.store()->backend().get())->setReadOnly(true);
        BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    }

    template <typename Page> Page* open(Page* page, int width = 1000) {
        nav->push(page);
        window->resize(width, 800);
        settle();
        return page;
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // ---- records ----
    static Json person(const char* tag, const char* name, std::optional<EmployeeProfile> profile,
                       const char* family = nullptr) {
        Json record = Json::object();
        record["Tag"] = tag;
        record["Name"] = name;
        if (family) record["Family"] = family;
        if (profile) record["Payroll"] = profile->toJson();
        return record;
    }
    static EmployeeProfile employee(const char* tag, const char* name, double base,
                                    PayrollMode mode = PayrollMode::formula, bool active = true) {
        EmployeeProfile p;
        p.personTag = QString::fromUtf8(tag);
        p.personName = QString::fromUtf8(name);
        p.baseSalary = base;
        p.mode = mode;
        p.active = active;
        return p;
    }
    static void setPersons(Json list) {
        QVERIFY(await(Database::personCTRL().write(QStringLiteral("PersonsList"), std::move(list))).isStored());
    }
    static const Json& persons() { return Database::personCTRL().get(QStringLiteral("PersonsList")); }
    static void setRates(int year, double minimumWage, bool confirmed = true) {
        PayrollRates rates = PayrollService::defaultRatesFor(year);
        rates.minimumWage = minimumWage;
        rates.confirmed = confirmed;
        QVERIFY(await(PayrollService::savePayrollRates(rates)).isStored());
    }

    // ---- what shows ----
    // What the page walk would find wrong with `page` as it stands at a
    // phone's width: squeezed or cut controls, content out of reach, texts
    // hard to read.
    static QStringList layoutFaults(QWidget* page) {
        QStringList faults;
        for (const LayoutAuditing::Fault& fault : LayoutAuditing::faultsOf(page, true))
            faults << fault.control + QStringLiteral(" | ") + fault.rule + QStringLiteral(" | ") + fault.detail;
        return faults;
    }
    static QList<AppDialogWindow*> dialogs() {
        QList<AppDialogWindow*> open;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
        return open;
    }
    static AppDialogWindow* topDialog() {
        const QList<AppDialogWindow*> open = dialogs();
        return open.isEmpty() ? nullptr : open.back();
    }
    static bool pressInDialog(const QString& name) {
        AppDialogWindow* dialog = topDialog();
        if (!dialog) return false;
        auto* button = dialog->findChild<QAbstractButton*>(name);
        if (!button) return false;
        button->click();
        settle();
        return true;
    }
    // ---- leaving ----
    // The ways out of a page (Escape in the field holding the caret, a click
    // on the back button) with the answers to the question they raise: a tap
    // beside it, leaving without saving, saving and leaving; and leaving with
    // nothing typed, which asks nothing.
    static void leavingTable() {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("stored");
        for (const bool escape : {true, false}) {
            const QByteArray how = escape ? "Escape, " : "back, ";
            QTest::newRow(how + "nothing typed") << escape << QStringLiteral("none") << false << false;
            QTest::newRow(how + "a tap beside the question") << escape << QStringLiteral("outside") << true << false;
            QTest::newRow(how + "leave without saving") << escape << QStringLiteral("cancel") << false << false;
            QTest::newRow(how + "save and leave") << escape << QStringLiteral("confirm") << false << true;
        }
    }
    // The caret in `field`, the window active as the user's is.
    void putCaretIn(QWidget* field) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
    }
    // Leaves the page on top as the user does; then, when a question came,
    // answers it as `answer` says. False when no question came.
    bool leave(QWidget* page, bool escape, const QString& answer) {
        if (escape) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && page->isAncestorOf(focus) ? focus : page, Qt::Key_Escape);
        } else {
            QTest::mouseClick(page->findChild<AppBackButton*>(), Qt::LeftButton);
        }
        settle();
        AppDialogWindow* dialog = topDialog();
        if (!dialog) return false;
        if (answer == QLatin1String("outside"))
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else if (auto* button = dialog->findChild<QPushButton*>(answer))
            button->click();
        settle();
        return true;
    }

    static QString toastText() { return GlassToast::current() ? GlassToast::current()->message() : QString(); }
    static QString toastCaption() { return GlassToast::current() ? GlassToast::current()->caption() : QString(); }

    template <typename T = QWidget> static T* shown(const QWidget* root, const QString& name = QString()) {
        for (T* widget : root->findChildren<T*>(name))
            if (widget->isVisibleTo(root)) return widget;
        return nullptr;
    }
    template <typename T = QWidget> static QList<T*> allShown(const QWidget* root, const QString& name = QString()) {
        QList<T*> out;
        for (T* widget : root->findChildren<T*>(name))
            if (widget->isVisibleTo(root)) out << widget;
        return out;
    }
    static QStringList texts(const QWidget* root) {
        QStringList out;
        for (const TextBlock* block : allShown<TextBlock>(root)) out << block->text();
        return out;
    }
    static bool showsText(const QWidget* root, const QString& text) { return texts(root).contains(text); }
    // The shown badges whose icon the icon font has no glyph for (drawn as
    // an empty box), by their text.
    static QStringList badgesWithoutGlyph(const QWidget* root) {
        const QFontMetrics icons(ElementStyle::iconFont(14));
        QStringList out;
        for (const LedgerBadge* badge : allShown<LedgerBadge>(root))
            if (!icons.inFontUcs4(uint(badge->icon()))) out << badge->shownText();
        return out;
    }

    // The window's picture (or that of `shown`, a dialog's own window) as
    // "<name>-light.png" or "-dark.png" in the test
    // gallery and, when TOVINEL_SCREENS_DIR names a folder, there too.
    void savePicture(const QString& name, bool dark, QWidget* shown = nullptr) const {
        QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
        if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
        const QImage image = (shown ? shown : window.get())->grab().toImage();
        for (const QString& folder : folders) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(image.save(folder + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png")
                                                                        : QStringLiteral("-light.png"))));
        }
    }

    FakeClock clock;
    QTemporaryDir tmp;
    FixedFolders folders;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};
