// What a form says when it is saved without a change: nothing was written,
// and the form closes as after a save.
#pragma once

#include "widgets/GlassToast.h"

#include <QString>
#include <QWidget>

namespace UnchangedSave {

inline QString caption() { return QStringLiteral("بدون تغییر"); }
inline QString text() { return QStringLiteral("تغییری برای ذخیره نبود."); }

// The toast, in the window of `context`.
inline void tell(QWidget* context) {
    GlassToast::showGlassToast(text(), {.caption = caption(), .context = context, .kind = GlassToastKind::info});
}

} // namespace UnchangedSave
