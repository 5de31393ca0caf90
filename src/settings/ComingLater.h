// What stands in for the screens that later versions bring (the storage
// panel, the backup page, the factory reset and the update check): a note
// that says so, as a tab's body or as a page of its own with a title bar.
#pragma once

#include <QString>

class QWidget;

namespace ComingLater {

inline const QString kNote =
    QStringLiteral("این بخش در نسخه‌های بعدی آماده می‌شود");

QWidget* panel(char32_t icon);
// A page with the back button and the title; its objectName is `name`.
QWidget* page(const QString& name, const QString& title, char32_t icon);

} // namespace ComingLater
