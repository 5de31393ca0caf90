// The account search menu over books in a temporary folder: the label of an
// entry, narrowing by any part of it, choosing from the keyboard, and which
// redraws of the calling form drop the typed text.
#include "accounts/ui/AccountSearchMenu.h"

#include "core/Units.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"

#include "AccountScreens.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

class AccountSearchMenuTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        Json bank = AccountScreens::account("B1", "ملت", 0);
        bank["Movements"].push_back(AccountScreens::movement("M", "withdraw", -12.5, 1));
        AccountScreens::setBanks(Json::array({bank, AccountScreens::account("B2", "صندوق امانات", 0),
                                              AccountScreens::account("B3", "Melli Bank", 5)}));
        AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "اصلی", 100),
                                              AccountScreens::account("C2", "فروشگاه", 0)}));
    }
    void cleanup() { screens.reset(); }

    void entriesReadTheWholeLabel();
    void typingNarrowsAndEnterChooses();
    void redrawsKeepOrDropTypedText();
    void theListOpensOnEnteringAndReadsFromTheRight();
    void aShortListShowsWholeWithoutAScrollBar();

  private:
    std::unique_ptr<AccountScreens> screens;
    QStringList chosen;

    AccountSearchMenu* menu(Json accounts, const QString& selected = QString()) {
        auto* menu = new AccountSearchMenu(std::move(accounts), selected,
                                           {.hint = QStringLiteral("انتخاب حساب"),
                                            .onSelected = [this](const QString& tag) { chosen << tag; },
                                            .accent = QColor(0xFF1A56C4)},
                                           screens->window.get());
        screens->window->layout()->addWidget(menu);
        menu->show();
        return menu;
    }
};

void AccountSearchMenuTest::entriesReadTheWholeLabel() {
    AccountSearchMenu* m = menu(AccountConfig::allAccounts(), QStringLiteral("B1"));
    QCOMPARE(m->entries().size(), 5);
    QCOMPARE(m->entries()[0], QStringLiteral("ملت") + QStringLiteral(" (") + QStringLiteral("بانک") +
                                   QStringLiteral(") • ") + QStringLiteral("\u200E-۱۲٫۵") + QLatin1Char(' ') +
                                   Database::moneyUnitName(QStringLiteral("IRT")));
    QVERIFY(m->entries()[3].startsWith(QStringLiteral("اصلی (صندوق) • ۱۰۰ ")));
    // The selection shows its label; an unknown tag shows the hint.
    QCOMPARE(m->field()->text(), m->entries()[0]);
    AccountSearchMenu* unknown = menu(AccountConfig::allAccounts(), QStringLiteral("GONE"));
    QCOMPARE(unknown->field()->text(), QString());
    QCOMPARE(unknown->field()->placeholderText(), QStringLiteral("انتخاب حساب"));
    QVERIFY(chosen.isEmpty());
}

void AccountSearchMenuTest::typingNarrowsAndEnterChooses() {
    AccountSearchMenu* m = menu(AccountConfig::allAccounts());
    m->field()->setFocus();
    typeText(m->field(), QStringLiteral("صندوق"));
    QCOMPARE(m->shownEntries().size(), 3);
    QVERIFY(m->shownEntries()[0].startsWith(QStringLiteral("صندوق امانات (بانک)")));
    QCOMPARE(m->completer()->completionCount(), 3);
    // Case ignored; the digits of a balance match too.
    m->field()->clear();
    typeText(m->field(), QStringLiteral("melli"));
    QCOMPARE(m->completer()->completionCount(), 1);
    m->field()->clear();
    // Balances show Persian digits; typed either way, they match.
    QAbstractItemView* popup = m->completer()->popup();
    for (const QString& typed : {QStringLiteral("۱۰۰"), QStringLiteral("100")}) {
        m->field()->clear();
        typeText(m->field(), typed);
        QCOMPARE(m->shownEntries().size(), 1);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->model()->rowCount(), 1);
    }
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(chosen, QStringList{QStringLiteral("C1")});
}

void AccountSearchMenuTest::redrawsKeepOrDropTypedText() {
    AccountSearchMenu* m = menu(AccountConfig::allAccounts(), QStringLiteral("B1"));
    QCOMPARE(m->key(), QStringLiteral("acct-5-B1"));
    m->field()->clear();
    typeText(m->field(), QStringLiteral("فرو"));
    m->update(AccountConfig::allAccounts(), QStringLiteral("B1"));
    QCOMPARE(m->field()->text(), QStringLiteral("فرو"));
    // Another selection: created afresh, the field shows it.
    m->update(AccountConfig::allAccounts(), QStringLiteral("C2"));
    QVERIFY(m->field()->text().startsWith(QStringLiteral("فروشگاه (صندوق)")));
    // One more account on offer: the typed text goes.
    m->field()->clear();
    typeText(m->field(), QStringLiteral("اص"));
    Json more = AccountConfig::allAccounts();
    Json extra = AccountScreens::account("C3", "سوم", 0);
    extra["_kind"] = "cash";
    more.push_back(extra);
    m->update(more, QStringLiteral("C2"));
    QCOMPARE(m->key(), QStringLiteral("acct-6-C2"));
    QVERIFY(m->field()->text().startsWith(QStringLiteral("فروشگاه")));
    QCOMPARE(m->entries().size(), 6);
}

void AccountSearchMenuTest::theListOpensOnEnteringAndReadsFromTheRight() {
    const struct {
        const char* name;
        const char* selected;
        bool byClick;
    } cases[] = {
        {"tabbed into, nothing chosen", "", false},
        {"tabbed into, an account chosen", "B1", false},
        {"clicked", "C1", true},
    };
    for (const auto& c : cases) {
        AccountSearchMenu* m = menu(AccountConfig::allAccounts(), QString::fromLatin1(c.selected));
        auto* before = new QLineEdit(screens->window.get());
        before->show();
        before->setFocus();
        QAbstractItemView* popup = m->completer()->popup();
        QVERIFY2(!popup->isVisible(), c.name);
        if (c.byClick) QTest::mouseClick(m->field(), Qt::LeftButton);
        else m->field()->setFocus(Qt::TabFocusReason);
        // Every account is offered, nothing typed yet.
        QTRY_VERIFY2(popup->isVisible(), c.name);
        QCOMPARE(popup->model()->rowCount(), 5);
        QCOMPARE(popup->layoutDirection(), Qt::RightToLeft);
        popup->hide();
        delete before;
        delete m;
    }
}

void AccountSearchMenuTest::aShortListShowsWholeWithoutAScrollBar() {
    const Json all = AccountConfig::allAccounts();
    const struct {
        const char* name;
        Json accounts;
    } cases[] = {
        {"two cash boxes", Json::array({all[3], all[4]})},
        {"every account", all},
    };
    for (const auto& c : cases) {
        AccountSearchMenu* m = menu(c.accounts);
        QTest::mouseClick(m->field(), Qt::LeftButton);
        QAbstractItemView* popup = m->completer()->popup();
        QTRY_VERIFY2(popup->isVisible(), c.name);
        QCoreApplication::processEvents();
        const int rows = popup->model()->rowCount();
        QVERIFY2(rows <= m->completer()->maxVisibleItems(), c.name);
        QVERIFY2(!popup->verticalScrollBar()->isVisible(), c.name);
        // The last row stands whole in the list.
        const QRect last = popup->visualRect(popup->model()->index(rows - 1, 0));
        QVERIFY2(popup->viewport()->rect().contains(last), c.name);
        popup->hide();
        delete m;
    }
}

QTEST_MAIN(AccountSearchMenuTest)
#include "AccountSearchMenuTest.moc"
