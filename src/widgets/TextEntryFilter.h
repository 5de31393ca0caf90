// Every text entry of the program drops the control characters (C0 other than
// tab and line break, DEL, C1), however the text arrives: typed, pasted, dropped or
// given by an input method. One pasted U+0000 in a name would otherwise make
// a record the server refuses on every save.
//
// install() watches the whole application: a line edit is given a validator
// that strips them (unless it has a validator of its own, which refuses them
// already), and an editable plain or rich text edit strips them from each
// insertion before anything reads the text.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class TextEntryFilter final : public QObject {
    Q_OBJECT
public:
    // Once, after the application object exists; entries shown from then on
    // are filtered.
    static void install();
    // The same for one entry, shown or not (install() does it for each).
    static void attach(QWidget* entry);

    // Tab, line feed and carriage return (a pasted line break) stay. DEL
    // and the C1 controls would show as gaps in a name and in its PDF.
    static bool isDropped(QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u < 0xA0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
