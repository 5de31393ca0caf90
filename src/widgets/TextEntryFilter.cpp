#include "widgets/TextEntryFilter.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

#include <algorithm>

namespace {

const char* const kTextEntryFiltered = "textEntryFiltered";

// Strips the characters and leaves everything else to the line edit.
class TextEntryStripValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        qsizetype kept = 0;
        int caret = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (TextEntryFilter::isDropped(input[i])) {
                if (i < pos) --caret;
                continue;
            }
            input[kept++] = input[i];
        }
        input.truncate(kept);
        pos = caret;
        return Acceptable;
    }
};

// Removes the characters from what was just inserted. It runs inside the
// document's change notice, so the edit joins the insertion: textChanged
// and the layout see the cleaned text only, and one undo takes both back.
void stripInserted(QTextDocument* document, int from, int added) {
    const int end = std::min(from + added, document->characterCount() - 1);
    if (end <= from) return;
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const QString inserted = cursor.selectedText();
    if (std::none_of(inserted.begin(), inserted.end(), [](QChar c) { return TextEntryFilter::isDropped(c); }))
        return;
    cursor.joinPreviousEditBlock();
    for (qsizetype i = inserted.size() - 1; i >= 0; --i) {
        if (!TextEntryFilter::isDropped(inserted[i])) continue;
        cursor.setPosition(from + static_cast<int>(i));
        cursor.setPosition(from + static_cast<int>(i) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

void attachDocument(QWidget* entry, QTextDocument* document) {
    QObject::connect(document, &QTextDocument::contentsChange, entry,
                     [document](int from, int, int added) { stripInserted(document, from, added); });
}

} // namespace

void TextEntryFilter::install() {
    static TextEntryFilter* filter = nullptr;
    if (filter) return;
    filter = new TextEntryFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void TextEntryFilter::attach(QWidget* entry) {
    if (!entry || entry->property(kTextEntryFiltered).isValid()) return;
    if (auto* line = qobject_cast<QLineEdit*>(entry)) {
        entry->setProperty(kTextEntryFiltered, true);
        if (!line->validator()) line->setValidator(new TextEntryStripValidator(line));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(entry); plain && !plain->isReadOnly()) {
        entry->setProperty(kTextEntryFiltered, true);
        attachDocument(entry, plain->document());
    } else if (auto* rich = qobject_cast<QTextEdit*>(entry); rich && !rich->isReadOnly()) {
        entry->setProperty(kTextEntryFiltered, true);
        attachDocument(entry, rich->document());
    }
}

bool TextEntryFilter::eventFilter(QObject* watched, QEvent* event) {
    // A widget is polished before it is first shown, so before anyone types.
    if (event->type() == QEvent::Polish && watched->isWidgetType()) attach(static_cast<QWidget*>(watched));
    return false;
}

#include "moc_TextEntryFilter.cpp"
