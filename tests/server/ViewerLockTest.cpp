// The read-only input lock with real widgets offscreen: every kind of entry
// refuses clicks, Tab, Persian typing, paste and drops while the books are
// read-only, marked fields and editable screens take typing, a focused entry
// loses the focus silently when the mode starts, the toast comes at most once
// per interval; then every page of the home screen swept the same way.
#include "home/HomeTestSupport.h"

#include "auth/AccountService.h"
#include "core/ControllerRegistry.h"
#include "home/HomeLayouts.h"
#include "home/HomePages.h"
#include "server/ui/ConnectionGuard.h"
#include "server/ui/ViewerFrame.h"
#include "server/ui/ViewerInputLock.h"
#include "container/Completion.h"
#include "storage/StorageService.h"
#include "support/Gallery.h"
#include "support/TypeText.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/GlassToast.h"
#include "widgets/JalaliDateField.h"
#include "widgets/PriceInput.h"
#include "widgets/ViewerAllowed.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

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

    // Every page of the home screen in read-only mode: each visible entry
    // not marked refuses input, each marked one takes it.
    void everyHomePageIsLocked() {
        Window w({}, {1200, 800});
        QStringList keys;
        for (const HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
            keys << card->tile().permissionKey;
        QVERIFY(!keys.isEmpty());
        keys << QString::fromLatin1(HomePages::settingsPage) << QString::fromLatin1(HomePages::ratesPage)
             << QString::fromLatin1(HomePages::backupPage);
        StorageService::storageCTRL().setViewer(true);
        int refused = 0, allowed = 0;
        for (const QString& key : keys) {
            HomePages::open(w.home, key, QStringLiteral("صفحه"));
            QCoreApplication::processEvents();
            QWidget* page = w.nav->top();
            QList<QWidget*> entries;
            for (QWidget* widget : page->findChildren<QWidget*>())
                if (widget->isVisible() && ViewerInputLock::entryOf(widget) == widget) entries << widget;
            for (QWidget* entry : entries) {
                if (!entry->isVisible()) continue;
                const QString where = key + QLatin1Char(' ') + QString::fromLatin1(entry->metaObject()->className()) +
                                      QLatin1Char('#') + entry->objectName();
                if (ViewerInputLock::isAllowed(entry)) {
                    auto* line = qobject_cast<QLineEdit*>(entry);
                    if (!line) continue;
                    line->setFocus();
                    typeText(line, QStringLiteral("۱"));
                    QVERIFY2(line->text().endsWith(QStringLiteral("۱")), qPrintable(where));
                    line->clear();
                    ++allowed;
                    continue;
                }
                const QString before = shownText(entry);
                tryEveryWayIn(entry);
                QVERIFY2(shownText(entry) == before, qPrintable(where));
                ++refused;
            }
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<AppDialogWindow*>(top)) dialog->finish(std::nullopt);
            w.nav->popToFirst();
            QCoreApplication::processEvents();
        }
        QVERIFY(refused > 0);
        QVERIFY(allowed > 0);
    }
};

QTEST_MAIN(ViewerLockTest)
#include "ViewerLockTest.moc"
