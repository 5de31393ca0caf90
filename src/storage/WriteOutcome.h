// What became of one write: stored; kept in memory but not stored yet (and,
// unless the user must act first, being sent again); or refused. A page says
// "saved" only for a stored write and shows the reason otherwise.
#pragma once

#include <QString>

struct WriteOutcome {
    // queued: handed to the server and waiting there: inside a group of
    // writes, whose end tells whether it was stored, or kept in the offline
    // copy's outbox while the server does not answer, to be sent by itself
    // (also at the next start). Either way the page that wrote it is done.
    enum class Status { stored, unsaved, refused, queued };

    Status status = Status::stored;
    // Unsaved only: the store sends it again by itself until it is stored.
    bool retrying = false;
    // Persian, for the user: why it is not stored.
    QString reason;

    bool isStored() const { return status == Status::stored; }

    static WriteOutcome stored() { return {}; }
    static WriteOutcome unsaved(QString reason, bool retrying) {
        return {Status::unsaved, retrying, std::move(reason)};
    }
    static WriteOutcome refused(QString reason) { return {Status::refused, false, std::move(reason)}; }
    static WriteOutcome queued() {
        return {Status::queued, true, QStringLiteral("این تغییر همراه با گروه تغییرهای خود ذخیره می‌شود.")};
    }
    static WriteOutcome keptOffline() { return {Status::queued, true, keptOfflineText()}; }

    // The texts the stores give.
    static QString readOnlyText() {
        return QStringLiteral("دفتر در حالت فقط‌نمایش است؛ این تغییر ذخیره نشد.");
    }
    static QString notOpenText() {
        return QStringLiteral("دفتر حساب باز نیست؛ این تغییر ذخیره نشد.");
    }
    static QString closedText() {
        return QStringLiteral("دفتر حساب بسته شد؛ این تغییر ذخیره نشد.");
    }
    static QString keptOfflineText() {
        return QStringLiteral("سرور پاسخ نداد؛ این تغییر روی همین دستگاه نگه داشته شد و پس از وصل شدن، خودکار به "
                              "سرور فرستاده می‌شود.");
    }
    static QString reopeningText() {
        return QStringLiteral("دفتر حساب در حال باز شدن دوباره است؛ این تغییر پس از آن ذخیره می‌شود.");
    }
};
