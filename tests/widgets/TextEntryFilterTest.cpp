#include "widgets/TextEntryFilter.h"

#include <QApplication>
#include <QClipboard>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

namespace {
// Pasted text: a name with U+0000, a bell, DEL and a C1 control in it, a tab
// and a line break.
const QString kPasted = QStringLiteral("علی") + QChar(0) + QStringLiteral("رضا") + QChar(7) + QChar(0x7F) +
                        QStringLiteral("\tدوم") + QChar(0x9B) + QStringLiteral("\r\nسوم") + QChar(0x1F);

bool holdsDropped(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return TextEntryFilter::isDropped(c); });
}
} // namespace

class TextEntryFilterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TextEntryFilter::install(); }
    void aLineEditNeverHoldsNorReportsTheCharacters();
    void aLineEditWithItsOwnValidatorKeepsIt();
    void textEditsDropThemFromEveryInsertion_data();
    void textEditsDropThemFromEveryInsertion();
};

void TextEntryFilterTest::aLineEditNeverHoldsNorReportsTheCharacters() {
    QLineEdit field;
    QStringList reported;
    connect(&field, &QLineEdit::textEdited, this, [&](const QString& text) { reported << text; });
    connect(&field, &QLineEdit::textChanged, this, [&](const QString& text) { reported << text; });
    field.show();
    QGuiApplication::clipboard()->setText(kPasted);
    field.paste();
    QCOMPARE(field.text(), QStringLiteral("علیرضا\tدوم\r\nسوم"));
    QCOMPARE(field.cursorPosition(), field.text().size());
    field.setCursorPosition(3);
    field.insert(QString(QChar(0)) + QStringLiteral("ی"));
    QCOMPARE(field.text(), QStringLiteral("علییرضا\tدوم\r\nسوم"));
    QCOMPARE(field.cursorPosition(), 4);
    QVERIFY(!reported.isEmpty());
    for (const QString& text : reported)
        QVERIFY2(!holdsDropped(text), qPrintable(text));
}

void TextEntryFilterTest::aLineEditWithItsOwnValidatorKeepsIt() {
    QLineEdit field;
    auto* digits = new QIntValidator(&field);
    field.setValidator(digits);
    field.show();
    QCOMPARE(field.validator(), digits);
}

void TextEntryFilterTest::textEditsDropThemFromEveryInsertion_data() {
    QTest::addColumn<bool>("rich");
    QTest::newRow("plain") << false;
    QTest::newRow("rich") << true;
}

void TextEntryFilterTest::textEditsDropThemFromEveryInsertion() {
    QFETCH(bool, rich);
    std::unique_ptr<QWidget> edit;
    if (rich)
        edit = std::make_unique<QTextEdit>();
    else
        edit = std::make_unique<QPlainTextEdit>(QStringLiteral("یادداشت "));
    auto* plain = qobject_cast<QPlainTextEdit*>(edit.get());
    auto* richEdit = qobject_cast<QTextEdit*>(edit.get());
    const auto text = [&] { return plain ? plain->toPlainText() : richEdit->toPlainText(); };
    const QString before = text();
    QStringList seen;
    QTextDocument* document = plain ? plain->document() : richEdit->document();
    connect(document, &QTextDocument::contentsChanged, this, [&] { seen << text(); });
    edit->show();
    if (plain) {
        plain->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(kPasted);
        plain->paste();
    } else {
        richEdit->insertPlainText(kPasted);
    }
    QCOMPARE(text(), before + QStringLiteral("علیرضا\tدوم\nسوم"));
    QVERIFY(!seen.isEmpty());
    for (const QString& each : seen)
        QVERIFY2(!holdsDropped(each), qPrintable(each));
    // One undo takes the whole insertion back.
    if (plain)
        plain->undo();
    else
        richEdit->undo();
    QCOMPARE(text(), before);
}

QTEST_MAIN(TextEntryFilterTest)
#include "TextEntryFilterTest.moc"
