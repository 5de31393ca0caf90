// What the person form's pieces share: its fields (Enter moves on, as Tab
// does), captions, remove buttons and the stored keys of its lists.
#pragma once

#include "persons/ui/Newperson.h"

#include <QString>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace NewpersonUi {

// The group menu's last item, which adds a group.
inline const QString kNewGroupItem = QStringLiteral("\x01new");

QLineEdit* lineField(const QString& name, const QString& placeholder, char32_t icon, bool ltr = false);
// A field with its caption above it.
QWidget* labelled(const QString& caption, QWidget* field);
// The icon buttons the keyboard passes over: back, remove, the ID's helper.
QAbstractButton* removeButton(const QString& name);
QString listKey(Newperson::ListKind kind);
// A removed line goes later (its own button is being handled): until then
// its names must not be found in place of the lines that moved up.
void forgetNames(QWidget* removed);

} // namespace NewpersonUi
