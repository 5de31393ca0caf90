#include "widgets/FailureText.h"

#include "storage/ServerBackends.h"
#include "storage/WriteOutcome.h"
#include "widgets/GlassToast.h"

QString failureText(std::exception_ptr failure) {
    return PostgresBackend::describePgError(failure);
}

QString keptCaption() {
    return QStringLiteral("برای سرور نگه داشته شد");
}

void showKept(QWidget* context) {
    GlassToast::showGlassToast(WriteOutcome::keptOfflineText(),
                               {.caption = keptCaption(), .context = context, .kind = GlassToastKind::info});
}
