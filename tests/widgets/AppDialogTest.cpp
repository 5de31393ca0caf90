#include "widgets/AppDialog.h"
#include "platform/testing/ForwardingFileSystem.h"
#include "support/Await.h"
#include "support/ControlFits.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppFonts.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/FileDragBox.h"
#include "widgets/Navigator.h"
#include "widgets/RainbowSuccessDialog.h"
#include "widgets/TextBlock.h"

#include <QDrag>
#include <QPainter>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {
// Counts the reads of file contents.
class CountingFileSystem final : public ForwardingFileSystem {
public:
    CountingFileSystem() { FileSystem::install(this); }
    ~CountingFileSystem() override { FileSystem::install(nullptr); }
    std::optional<QByteArray> readAll(const QString& path) const override {
        ++reads;
        return ForwardingFileSystem::readAll(path);
    }
    mutable int reads = 0;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QColor kAccent(0xFF258786);
} // namespace

class AppDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void confirmAnswersTrueOnlyForItsConfirmButton_data();
    void confirmAnswersTrueOnlyForItsConfirmButton();
    void aDialogThatMustStayIgnoresEscapeAndTheBarrier();
    void dangerTurnsTheWholeDialogRed();
    void theBarrierShowsTheWindowDimmed();
    void dialogsCompleteWithTheValueTheyClosedWith_data();
    void dialogsCompleteWithTheValueTheyClosedWith();
    void theFocusReturnsWhereItWasWhenTheDialogCloses_data();
    void theFocusReturnsWhereItWasWhenTheDialogCloses();
    void successDialogOffersItsFileAndClosesFromItsButton_data();
    void successDialogOffersItsFileAndClosesFromItsButton();
    void dragOffersTheFileAndReadsItsContentsOnlyWhenAsked();
    void dragBoxIsInertWithoutItsFile_data();
    void dragBoxIsInertWithoutItsFile();
    void dragBoxTextsFollowItsForm_data();
    void dragBoxTextsFollowItsForm();
    void aLineShownLaterMakesTheCardTaller();
    void actionsKeepTheirWholeLabels_data();
    void actionsKeepTheirWholeLabels();
    void aButtonFocusedFromTheKeyboardShowsNoFrameOnItsLabel();

private:
    AppDialogWindow* openDialog() const { return window_->findChild<AppDialogWindow*>(); }

    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
    QTemporaryDir dir_;
};

void AppDialogTest::initTestCase() {
    AppFonts::load();
    QVERIFY(dir_.isValid());
}

void AppDialogTest::init() {
    // A main window whose frame applies the Escape rule to its dialogs.
    window_ = new QWidget;
    nav_ = new Navigator;
    (new QVBoxLayout(window_))->addWidget(new EscapeToBack(nav_));
    nav_->push(new QWidget);
    window_->resize(800, 600);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void AppDialogTest::cleanup() {
    delete window_;
}

void AppDialogTest::confirmAnswersTrueOnlyForItsConfirmButton_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("cancelLabel");
    QTest::addColumn<bool>("answer");
    QTest::newRow("confirm button") << "confirm"
                                    << "انصراف" << true;
    QTest::newRow("cancel button") << "cancel"
                                   << "انصراف" << false;
    QTest::newRow("cancel naming an action of its own") << "cancel"
                                                        << "نگه داشتن" << false;
    QTest::newRow("Escape") << "escape"
                            << "انصراف" << false;
    QTest::newRow("click beside the dialog") << "barrier"
                                             << "انصراف" << false;
    QTest::newRow("click on the card's empty part, then confirm") << "card"
                                                                  << "انصراف" << true;
    QTest::newRow("window closed") << "close"
                                   << "انصراف" << false;
}

void AppDialogTest::confirmAnswersTrueOnlyForItsConfirmButton() {
    QFETCH(QString, action);
    QFETCH(QString, cancelLabel);
    QFETCH(bool, answer);
    QCoro::Task<bool> asked =
        AppDialog::showConfirmDialog(nav_->top(), kAccent, 0xE872, QStringLiteral("حذف کالا/خدمت"),
                                     QStringLiteral("«میز» حذف شود؟ این کار قابل بازگشت نیست."),
                                     QStringLiteral("حذف"), {.cancelLabel = cancelLabel, .danger = false});
    QPointer<AppDialogWindow> dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QVERIFY(dialog->isModal());
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirm"));
    QCOMPARE(cancel->text(), cancelLabel);

    if (action == QLatin1String("confirm")) {
        QTest::mouseClick(confirm, Qt::LeftButton);
    } else if (action == QLatin1String("cancel")) {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (action == QLatin1String("escape")) {
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Escape);
    } else if (action == QLatin1String("barrier")) {
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    } else if (action == QLatin1String("card")) {
        const QRect card = dialog->cardGeometry();
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(card.center().x(), card.bottom() - 3));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(confirm, Qt::LeftButton);
    } else {
        dialog->close();
    }
    QCOMPARE(await(std::move(asked)), answer);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);           // gone once closed
    QCOMPARE(nav_->count(), 1); // the page under it stays
}

void AppDialogTest::aDialogThatMustStayIgnoresEscapeAndTheBarrier() {
    QCoro::Task<bool> asked =
        AppDialog::showConfirmDialog(nav_->top(), kAccent, 0xE872, QStringLiteral("پرسش"),
                                     QStringLiteral("ادامه؟"), QStringLiteral("بله"));
    AppDialogWindow* dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    EscapeToBack::setBarrierDismissible(dialog, false);
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    QCOMPARE(await(std::move(asked)), true);
}

void AppDialogTest::dangerTurnsTheWholeDialogRed() {
    std::unique_ptr<AppDialogShell> shell(AppDialog::confirmShell(
        kAccent, 0xE872, QStringLiteral("حذف"), QStringLiteral("حذف شود؟"), QStringLiteral("حذف"),
        {.cancelLabel = QStringLiteral("انصراف"), .danger = true}));
    const QColor red(0xFFD32F2F);
    QCOMPARE(shell->accent(), red);
    QCOMPARE(shell->maximumWidth(), 420);
    auto* confirm = shell->findChild<QPushButton*>(QStringLiteral("confirm"));
    auto* cancel = shell->findChild<QPushButton*>(QStringLiteral("cancel"));
    QVERIFY(confirm->styleSheet().contains(QStringLiteral("background: ") + red.name(QColor::HexArgb)));
    QVERIFY(cancel->styleSheet().contains(QStringLiteral("color: ") + red.name(QColor::HexArgb)));
    // Actions stand at the end side (the left), in their order.
    shell->setAttribute(Qt::WA_DontShowOnScreen);
    shell->resize(shell->sizeHint());
    shell->show();
    QVERIFY(confirm->mapTo(shell.get(), QPoint(0, 0)).x() < cancel->mapTo(shell.get(), QPoint(0, 0)).x());
    QVERIFY(cancel->mapTo(shell.get(), QPoint(0, 0)).x() + cancel->width() < shell->width() / 2);
}

void AppDialogTest::theBarrierShowsTheWindowDimmed() {
    // A page of a known colour; without a compositor see-through pixels show
    // black, so the barrier must be the page itself, dimmed and opaque.
    QWidget* page = nav_->top();
    const QColor pageColour(0x33, 0x99, 0xCC);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, pageColour);
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    QCoro::Task<bool> asked =
        AppDialog::showConfirmDialog(page, kAccent, 0xE872, QStringLiteral("پرسش"), QStringLiteral("ادامه؟"),
                                     QStringLiteral("بله"));
    AppDialogWindow* dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    expected.fill(pageColour);
    {
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), QColor::fromRgba(AppDialogWindow::kBarrier));
    }
    const QImage shot = dialog->grab().toImage();
    const QRect card = dialog->cardGeometry();
    const QPoint page1 = page->mapTo(window_, QPoint(0, 0));
    for (const QPoint& at : {QPoint(card.left() - 10, card.center().y()), QPoint(card.center().x(), card.bottom() + 10),
                             page1 + QPoint(4, 4)}) {
        const QColor seen = shot.pixelColor(at);
        QCOMPARE(seen.alpha(), 255);
        QVERIFY2(std::abs(seen.red() - expected.pixelColor(0, 0).red()) <= 2 &&
                     std::abs(seen.green() - expected.pixelColor(0, 0).green()) <= 2 &&
                     std::abs(seen.blue() - expected.pixelColor(0, 0).blue()) <= 2,
                 qPrintable(seen.name()));
    }
    dialog->finish(std::nullopt);
    QCOMPARE(await(std::move(asked)), false);
}

void AppDialogTest::dialogsCompleteWithTheValueTheyClosedWith_data() {
    QTest::addColumn<QVariant>("closedWith"); // invalid: dismissed
    QTest::addColumn<bool>("hasAnswer");
    QTest::newRow("a value of the asked type") << QVariant(true) << true;
    QTest::newRow("a value of another type") << QVariant(QStringLiteral("بله")) << false;
    QTest::newRow("dismissed") << QVariant() << false;
}

void AppDialogTest::dialogsCompleteWithTheValueTheyClosedWith() {
    QFETCH(QVariant, closedWith);
    QFETCH(bool, hasAnswer);
    auto* body = new QPushButton(QStringLiteral("انتخاب"));
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(nav_->top(), kAccent, 0xE8B8, QStringLiteral("انتخاب"), body);
    QVERIFY(QTest::qWaitForWindowActive(openDialog()));
    if (closedWith.isValid())
        AppDialog::close(body, closedWith);
    else
        AppDialog::close(body);
    const std::optional<bool> answer = await(std::move(shown));
    QCOMPARE(answer.has_value(), hasAnswer);
    if (hasAnswer) QCOMPARE(*answer, closedWith.toBool());
}

void AppDialogTest::theFocusReturnsWhereItWasWhenTheDialogCloses_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("fieldGoes");
    QTest::newRow("cancelled") << false << false;
    QTest::newRow("confirmed") << true << false;
    QTest::newRow("confirmed, and the focused field went with its row") << true << true;
}

void AppDialogTest::theFocusReturnsWhereItWasWhenTheDialogCloses() {
    QFETCH(bool, confirmed);
    QFETCH(bool, fieldGoes);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* first = new QLineEdit;
    auto* field = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(field);
    nav_->push(page);
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);
    QCoro::Task<bool> asked = AppDialog::showConfirmDialog(page, kAccent, 0xE872, QStringLiteral("حذف"),
                                                           QStringLiteral("حذف شود؟"), QStringLiteral("حذف"));
    AppDialogWindow* dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QPointer<QLineEdit> watched = field;
    if (fieldGoes) delete field;
    QTest::mouseClick(dialog->findChild<QPushButton*>(confirmed ? QStringLiteral("confirm") : QStringLiteral("cancel")),
                      Qt::LeftButton);
    QCOMPARE(await(std::move(asked)), confirmed);
    QTRY_COMPARE(QApplication::activeWindow(), window_);
    if (fieldGoes) {
        // Gone: the page on top takes it, so its keys still work.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget())));
    } else {
        QTRY_COMPARE(QApplication::focusWidget(), watched.data());
    }
}

void AppDialogTest::successDialogOffersItsFileAndClosesFromItsButton_data() {
    QTest::addColumn<QString>("path"); // empty: none
    QTest::addColumn<QString>("shownName");
    QTest::newRow("with the backup made")
        << dir_.filePath(QStringLiteral("Tovinel_1403.zip"))
        << ElementStyle::isolatedLtr(QStringLiteral("Tovinel_1403.zip"));
    QTest::newRow("after a restore, no file") << QString() << QString();
}

void AppDialogTest::successDialogOffersItsFileAndClosesFromItsButton() {
    QFETCH(QString, path);
    QFETCH(QString, shownName);
    auto* folder = AppDialogShell::textButton(QStringLiteral("نمایش در پوشه"), kAccent);
    RainbowSuccessOptions options{.extraActions = {folder}, .filePath = std::nullopt};
    if (!path.isEmpty()) options.filePath = path;
    QCoro::Task<void> shown = RainbowSuccessDialog::showRainbowSuccessDialog(
        nav_->top(), QStringLiteral("پشتیبان ساخته شد"),
        QStringLiteral("همه داده‌ها ذخیره شد."), QStringLiteral("۱۲ فایل"), options);
    AppDialogWindow* dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* success = qobject_cast<RainbowSuccessDialog*>(dialog->card());
    QVERIFY(success);
    QCOMPARE(success->dragBox() != nullptr, !path.isEmpty());
    if (success->dragBox()) QCOMPARE(success->dragBox()->shownTexts().last(), shownName);
    // The extra action comes first, then the close button, left of it.
    auto* close = success->findChild<QPushButton*>(QStringLiteral("close"));
    QVERIFY(folder->mapTo(success, QPoint(0, 0)).x() > close->mapTo(success, QPoint(0, 0)).x());
    QTest::mouseClick(close, Qt::LeftButton);
    await(std::move(shown));
}

void AppDialogTest::dragOffersTheFileAndReadsItsContentsOnlyWhenAsked() {
    const QString path = dir_.filePath(QStringLiteral("backup_1403-05-01.zip"));
    writeFile(path, "PK first");
    CountingFileSystem files;
    FileDragBox box(path, QStringLiteral("backup_1403-05-01.zip"), QColor(0xFF2CC5E8), 0xEB2C,
                    {.format = FileFormat::zip(), .hint = QString(), .extra = nullptr, .dense = false});
    std::unique_ptr<QDrag> drag(box.createDrag());
    QVERIFY(drag);
    auto* item = qobject_cast<FileDragData*>(drag->mimeData());
    QVERIFY(item);
    QCOMPARE(item->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    QVERIFY(item->hasFormat(QStringLiteral("text/uri-list")));
    QVERIFY(item->hasFormat(QStringLiteral("application/zip")));
    QCOMPARE(item->localData(), (QVariantMap{{QStringLiteral("path"), path}}));
    QCOMPARE(item->suggestedName(), QStringLiteral("backup_1403-05-01.zip"));

    // Nothing is read until the receiver asks; then the file as it is now.
    QCOMPARE(files.reads, 0);
    writeFile(path, "PK second");
    QCOMPARE(item->data(QStringLiteral("application/zip")), QByteArray("PK second"));
    QCOMPARE(files.reads, 1);

    // Without a format only the file reference is offered.
    FileDragBox plain(path, QStringLiteral("backup.zip"), QColor(0xFF2CC5E8), 0xEB2C);
    std::unique_ptr<QDrag> plainDrag(plain.createDrag());
    QCOMPARE(plainDrag->mimeData()->formats(), QStringList{QStringLiteral("text/uri-list")});
}

void AppDialogTest::dragBoxIsInertWithoutItsFile_data() {
    QTest::addColumn<bool>("existedAtFirst");
    QTest::newRow("never there") << false;
    QTest::newRow("deleted after the box was shown") << true;
}

void AppDialogTest::dragBoxIsInertWithoutItsFile() {
    QFETCH(bool, existedAtFirst);
    const QString path = dir_.filePath(QStringLiteral("gone.zip"));
    if (existedAtFirst) writeFile(path, "PK");
    FileDragBox box(path, QStringLiteral("gone.zip"), QColor(0xFF2CC5E8), 0xEB2C,
                    {.format = FileFormat::zip(), .hint = QString(), .extra = nullptr, .dense = false});
    box.resize(300, 160);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QFile::remove(path);

    QVERIFY(!box.createDrag());
    // A pointer drag starts nothing and returns at once.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&box, QPoint(120, 90));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(120, 90));
    QVERIFY(box.findChildren<QDrag*>().isEmpty());
    QVERIFY(box.isVisible());
}

void AppDialogTest::dragBoxTextsFollowItsForm_data() {
    QTest::addColumn<bool>("dense");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QStringList>("shown");
    // The file's own name as it is on disk: a left-to-right run.
    const QString name = ElementStyle::isolatedLtr(QStringLiteral("report.pdf"));
    QTest::newRow("full, no hint") << false << QString() << QStringList{FileDragBox::defaultHint(), name};
    QTest::newRow("full, hint") << false << QStringLiteral("بکشید")
                                << QStringList{QStringLiteral("بکشید"), name};
    QTest::newRow("dense, no hint") << true << QString() << QStringList{name};
    QTest::newRow("dense, hint") << true << QStringLiteral("بکشید") << QStringList{QStringLiteral("بکشید")};
}

void AppDialogTest::dragBoxTextsFollowItsForm() {
    QFETCH(bool, dense);
    QFETCH(QString, hint);
    QFETCH(QStringList, shown);
    FileDragBox box(QStringLiteral("/nowhere/report.pdf"), QStringLiteral("report.pdf"), QColor(0xFF604E94),
                    0xE415, {.format = FileFormat::pdf(), .hint = hint, .extra = nullptr, .dense = dense});
    box.resize(420, box.sizeHint().height());
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    QCOMPARE(box.shownTexts(), shown);
}


void AppDialogTest::actionsKeepTheirWholeLabels_data() {
    QTest::addColumn<int>("width");
    for (const int width : {1280, 1024, 420}) QTest::addRow("%d", width) << width;
}

// Three long actions in a narrow card: each keeps its whole label inside the
// card, one over another when a line cannot hold them.
void AppDialogTest::actionsKeepTheirWholeLabels() {
    QFETCH(int, width);
    window_->resize(width, 800);
    QList<QWidget*> actions{AppDialogShell::textButton(QStringLiteral("انصراف"), kAccent),
                            AppDialogShell::textButton(QStringLiteral("جایگزینی با اطلاعات فعلی"), kAccent),
                            AppDialogShell::filledButton(QStringLiteral("استفاده از اطلاعات موجود"), kAccent)};
    auto* body = new TextBlock(QStringLiteral("این سرور از قبل اطلاعاتی برای این شماره دارد."));
    AppDialogShellOptions shell;
    shell.actions = actions;
    shell.maxWidth = 460;
    QCoro::Task<std::optional<int>> shown =
        AppDialog::showAppDialog<int>(nav_->top(), kAccent, 0xE8B8, QStringLiteral("استفاده از سرور"), body, shell);
    QVERIFY(QTest::qWaitForWindowActive(openDialog()));
    QCoreApplication::processEvents();
    AppDialogShell* card = openDialog()->findChild<AppDialogShell*>();
    QVERIFY(card);
    QCOMPARE(ControlFits::squeezed(card), QStringList());
    const QRect inside = card->rect();
    for (QWidget* action : actions) {
        QVERIFY(action->isVisible());
        QVERIFY2(inside.contains(QRect(action->mapTo(card, QPoint()), action->size())),
                 qPrintable(static_cast<QPushButton*>(action)->text()));
        QVERIFY(action->width() >= action->sizeHint().width());
    }
    AppDialog::close(body);
    QVERIFY(!await(std::move(shown)).has_value());
}

// A refusal shown under the fields once the dialog stands: the card grows to
// show it, the body does not start to scroll.
void AppDialogTest::aLineShownLaterMakesTheCardTaller() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLineEdit);
    auto* refusal = new TextBlock(QStringLiteral("رمز و تکرار آن یکی نیستند."));
    refusal->hide();
    column->addWidget(refusal);
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(nav_->top(), kAccent, 0xE8B8, QStringLiteral("رمز دفتر"), body);
    QVERIFY(QTest::qWaitForWindowActive(openDialog()));
    QWidget* card = openDialog()->card();
    const int before = card->height();
    refusal->show();
    QTRY_VERIFY(card->height() > before);
    QCoreApplication::processEvents();
    QScrollArea* scroll = card->findChild<QScrollArea*>();
    QVERIFY(scroll);
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(scroll->viewport()->rect().contains(QRect(refusal->mapTo(scroll->viewport(), QPoint()), refusal->size())));
    AppDialog::close(body);
    QVERIFY(!await(std::move(shown)).has_value());
}

// Its fill shows the focus; the base style's frame, drawn tight around the
// label once the keyboard has moved the focus, must not.
void AppDialogTest::aButtonFocusedFromTheKeyboardShowsNoFrameOnItsLabel() {
    const QColor tone(0xFFC62828);
    const struct {
        const char* name;
        QPushButton* button;
    } cases[] = {
        {"text", ButtonBuilders::textButton(QStringLiteral("حذف انتخاب‌شده‌ها"), tone)},
        {"filled", AppDialogShell::filledButton(QStringLiteral("تأیید"), tone)},
        {"tonal", ButtonBuilders::tonalButton(QStringLiteral("بررسی به‌روزرسانی برنامه"), tone)},
        {"outlined", ButtonBuilders::outlinedButton(QStringLiteral("انصراف"), tone)},
        {"with a key", ButtonBuilders::filledShortcutButton(QStringLiteral("تولید جدید"), QStringLiteral("N"), tone)},
    };
    auto* page = new QWidget;
    page->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(page);
    auto* before = new QLineEdit;
    column->addWidget(before);
    for (const auto& c : cases) column->addWidget(c.button);
    nav_->push(page);
    QCoreApplication::processEvents();
    before->setFocus();
    for (const auto& c : cases) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(c.button->hasFocus(), c.name);
        QVERIFY(window_->testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage byKeyboard = c.button->grab().toImage();
        window_->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QImage plain = c.button->grab().toImage();
        window_->setAttribute(Qt::WA_KeyboardFocusChange, true);
        QVERIFY2(byKeyboard == plain, c.name);
    }
}

QTEST_MAIN(AppDialogTest)
#include "AppDialogTest.moc"
