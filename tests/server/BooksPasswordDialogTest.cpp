// The books password dialog: the rules checked on submit, in their order,
// what it answers, and that Enter never submits.
#include "server/ui/BooksPasswordDialog.h"
#include "support/Await.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

using BpdAnswer = std::optional<BooksPasswordEntry>;

AppDialogWindow* bpdOpenDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

QLineEdit* bpdField(const char* name) {
    AppDialogWindow* dialog = bpdOpenDialog();
    return dialog ? dialog->findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
}

void bpdPress(const char* name) {
    AppDialogWindow* dialog = bpdOpenDialog();
    QVERIFY(dialog);
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY(button);
    button->click();
    QCoreApplication::processEvents();
}

QString bpdErrorLine() {
    AppDialogWindow* dialog = bpdOpenDialog();
    if (!dialog) return QStringLiteral("<closed>");
    auto* error = dialog->findChild<TextBlock*>(QStringLiteral("booksPasswordError"));
    return error && error->isVisible() ? error->text() : QString();
}

void bpdType(const char* name, const QString& text) {
    QLineEdit* edit = bpdField(name);
    QVERIFY2(edit, name);
    edit->setFocus();
    typeText(edit, text);
}

// Characters outside the BMP arrive whole (an input method's commit).
void bpdInsert(const char* name, const QString& text) {
    QLineEdit* edit = bpdField(name);
    QVERIFY2(edit, name);
    edit->insert(text);
}

const QString kCurrentMissing = QStringLiteral("رمز فعلی را وارد کنید.");
const QString kMissing = QStringLiteral("رمز را وارد کنید.");
const QString kShort = QStringLiteral("رمز باید دست‌کم ۸ نویسه باشد.");
const QString kDiffers = QStringLiteral("رمز و تکرار آن یکی نیستند.");

} // namespace

class BooksPasswordDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window_;

    QCoro::Task<BpdAnswer> ask(BooksPasswordOptions options) {
        return BooksPasswordDialog::show(window_.get(), QStringLiteral("تأیید"), QStringLiteral("رمز دفتر"),
                                         options);
    }

  private slots:
    void initTestCase() {
        AppFonts::load();
        window_ = std::make_unique<QWidget>();
        window_->setLayoutDirection(Qt::RightToLeft);
        window_->resize(900, 700);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The rules, one submit each; the first one broken is the one shown.
    void rules_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("currentText");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("error");
        const QString smile = QString::fromUcs4(U"\U0001F600"); // two UTF-16 units
        QTest::newRow("current missing comes first") << true << true << "" << "" << "" << kCurrentMissing;
        QTest::newRow("new missing") << true << true << "old" << "" << "" << kMissing;
        QTest::newRow("seven units") << false << true << "" << "abcdefg" << "abcdefg" << kShort;
        QTest::newRow("seven units with a non-BMP character")
            << false << true << "" << QString("abcde" + smile) << QString("abcde" + smile) << kShort;
        QTest::newRow("eight units with a non-BMP character")
            << false << true << "" << QString("abcdef" + smile) << QString("abcdef" + smile) << QString();
        QTest::newRow("repeat differs") << false << true << "" << "abcdefgh" << "abcdefgX" << kDiffers;
        QTest::newRow("any length without confirm") << false << false << "" << "a" << "" << QString();
        QTest::newRow("spaces kept as typed") << false << false << "" << " p w " << "" << QString();
    }
    void rules() {
        QFETCH(bool, current);
        QFETCH(bool, confirm);
        QFETCH(QString, currentText);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, error);
        BooksPasswordOptions options;
        options.current = current;
        options.confirm = confirm;
        QCoro::Task<BpdAnswer> shown = ask(options);
        QTRY_VERIFY(bpdOpenDialog());
        QCOMPARE(bool(bpdField("booksPasswordCurrent")), current);
        QCOMPARE(bool(bpdField("booksPasswordRepeat")), confirm);
        if (current) bpdInsert("booksPasswordCurrent", currentText);
        bpdInsert("booksPasswordNew", password);
        if (confirm) bpdInsert("booksPasswordRepeat", repeat);
        bpdPress("confirm");
        if (!error.isEmpty()) {
            QCOMPARE(bpdErrorLine(), error);
            // Typing does not clear the line; the next submit decides.
            bpdType("booksPasswordNew", QStringLiteral("x"));
            QCOMPARE(bpdErrorLine(), error);
            bpdPress("cancel");
            QVERIFY(!await(std::move(shown)));
            return;
        }
        QTRY_VERIFY(!bpdOpenDialog());
        const BpdAnswer answer = await(std::move(shown));
        QVERIFY(answer);
        QCOMPARE(answer->password, password);
        QCOMPARE(answer->current, currentText);
        QVERIFY(answer->remember);
    }

    // Changing the password: every message in turn, then the answer.
    void messagesInOrder() {
        BooksPasswordOptions options;
        options.current = true;
        options.confirm = true;
        QCoro::Task<BpdAnswer> shown = ask(options);
        QTRY_VERIFY(bpdOpenDialog());
        QTRY_COMPARE(bpdOpenDialog()->focusWidget(), bpdField("booksPasswordCurrent"));
        QStringList seen;
        bpdPress("confirm");
        seen << bpdErrorLine();
        bpdType("booksPasswordCurrent", QStringLiteral("قدیمی"));
        bpdPress("confirm");
        seen << bpdErrorLine();
        bpdType("booksPasswordNew", QStringLiteral("۱۲۳۴۵۶۷"));
        bpdPress("confirm");
        seen << bpdErrorLine();
        bpdType("booksPasswordNew", QStringLiteral("8"));
        bpdType("booksPasswordRepeat", QStringLiteral("nope"));
        bpdPress("confirm");
        seen << bpdErrorLine();
        QCOMPARE(seen, (QStringList{kCurrentMissing, kMissing, kShort, kDiffers}));
        bpdField("booksPasswordRepeat")->clear();
        bpdType("booksPasswordRepeat", QStringLiteral("۱۲۳۴۵۶۷8"));
        QCheckBox* remember = bpdOpenDialog()->findChild<QCheckBox*>(QStringLiteral("booksPasswordRemember"));
        QVERIFY(remember && remember->isChecked());
        remember->setChecked(false);
        bpdPress("confirm");
        const BpdAnswer answer = await(std::move(shown));
        QVERIFY(answer);
        QCOMPARE(answer->current, QStringLiteral("قدیمی"));
        QCOMPARE(answer->password, QStringLiteral("۱۲۳۴۵۶۷8"));
        QVERIFY(!answer->remember);
    }

    // Removing the password: one bpdField, no remember choice.
    void currentOnly() {
        BooksPasswordOptions options;
        options.askNew = false;
        options.current = true;
        options.remember = false;
        QCoro::Task<BpdAnswer> shown = ask(options);
        QTRY_VERIFY(bpdOpenDialog());
        QVERIFY(!bpdField("booksPasswordNew"));
        QVERIFY(!bpdOpenDialog()->findChild<QCheckBox*>());
        bpdType("booksPasswordCurrent", QStringLiteral("pw"));
        bpdPress("confirm");
        const BpdAnswer answer = await(std::move(shown));
        QVERIFY(answer);
        QCOMPARE(answer->current, QStringLiteral("pw"));
        QCOMPARE(answer->password, QString());
        QVERIFY(answer->remember);
    }

    void enterDoesNotSubmitAndCancelAnswersNothing() {
        QCoro::Task<BpdAnswer> shown = ask({});
        QTRY_VERIFY(bpdOpenDialog());
        bpdType("booksPasswordNew", QStringLiteral("secret"));
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(bpdField("booksPasswordNew"), Qt::Key(key));
            QCoreApplication::processEvents();
            QVERIFY(bpdOpenDialog());
            QCOMPARE(bpdErrorLine(), QString());
        }
        bpdPress("cancel");
        QVERIFY(!await(std::move(shown)));
    }

    // The fields stay editable while the books are read-only.
    void fieldsAreMarkedEditableInReadOnlyMode() {
        BooksPasswordOptions options;
        options.current = true;
        options.confirm = true;
        QCoro::Task<BpdAnswer> shown = ask(options);
        QTRY_VERIFY(bpdOpenDialog());
        for (const char* name : {"booksPasswordCurrent", "booksPasswordNew", "booksPasswordRepeat"})
            QVERIFY2(bpdField(name)->property("viewerAllowed").toBool(), name);
        bpdPress("cancel");
        QVERIFY(!await(std::move(shown)));
    }

    // The dialog of turning protection on, in both themes.
    void screens() {
        QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
        if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
        for (const QString& folder : folders) QVERIFY(QDir().mkpath(folder));
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            BooksPasswordOptions options;
            options.confirm = true;
            options.message = QStringLiteral("همه اطلاعات پیش از رسیدن به سرور رمزگذاری می‌شود (AES-256).");
            QCoro::Task<BpdAnswer> shown = BooksPasswordDialog::show(window_.get(), QStringLiteral("رمزگذاری"),
                                                                  QStringLiteral("محافظت با رمز"), options);
            QTRY_VERIFY(bpdOpenDialog());
            bpdType("booksPasswordNew", QStringLiteral("abc"));
            bpdPress("confirm");
            QCoreApplication::processEvents();
            const QImage image = bpdOpenDialog()->grab().toImage();
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QStringLiteral("/books-password-dialog") +
                                   (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
            bpdPress("cancel");
            QVERIFY(!await(std::move(shown)));
        }
        AppTheme::setDarkMode(false);
    }
};

QTEST_MAIN(BooksPasswordDialogTest)
#include "BooksPasswordDialogTest.moc"
