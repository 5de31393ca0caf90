// The keyboard conventions shared by list pages and forms: Ctrl+N makes a new
// record, Ctrl+S saves, Ctrl+P prints (each also with Meta). These are the
// texts that show the shortcuts on buttons and in tooltips.
#pragma once

#include <QString>

class QComboBox;

namespace AppShortcuts {

// "Ctrl+" and the key letter: "Ctrl+N".
QString shortcutHintText(const QString& key);

// The tooltip of print and PDF buttons: the label, two blanks and "(Ctrl+P)".
QString shortcutTooltip(const QString& label);

// A combo box searches its entries with any key that carries text, Ctrl+S
// too: keys with Ctrl or Meta go on to the page or editor around it.
void passCommandKeys(QComboBox* combo);

} // namespace AppShortcuts
