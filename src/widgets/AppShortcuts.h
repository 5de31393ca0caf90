// The keyboard conventions shared by list pages and forms: Ctrl+N makes a new
// record, Ctrl+S saves, Ctrl+P prints (each also with Meta). These are the
// texts that show the shortcuts on buttons and in tooltips.
#pragma once

#include <QString>

namespace AppShortcuts {

// "Ctrl+" and the key letter: "Ctrl+N".
QString shortcutHintText(const QString& key);

// The tooltip of print and PDF buttons: the label, two blanks and "(Ctrl+P)".
QString shortcutTooltip(const QString& label);

} // namespace AppShortcuts
