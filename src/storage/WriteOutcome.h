// What became of one write: stored; kept for the server on this computer;
// kept in memory but not stored yet (and, unless the user must act first,
// being sent again); or refused. A page says "saved" only for a stored write,
// tells a kept one in the words keptOfflineText() gives, and shows the reason
// otherwise.
#pragma once

#include <QString>

struct WriteOutcome {
    // queued: handed to the server inside a group of writes, whose end tells
    // whether it was stored or kept.
    // kept: the whole change sits in the offline copy's outbox while the
    // server does not answer, and is sent from there by itself (also at the
    // next start). The page that wrote it is done with it: it is clean, and
    // what it remembers of the record is what the server will hold.
    enum class Status { stored, unsaved, refused, queued, kept };

    Status status = Status::stored;
    // Unsaved only: the store sends it again by itself until it is stored.
    bool retrying = false;
    // Persian, for the user: why it is not stored.
    QString reason;

    bool isStored() const { return status == Status::stored; }
    bool isKept() const { return status == Status::kept; }
    // The writer is done with it: stored, kept for the server, or queued in
    // a group whose end answers for it.
    bool isDone() const {
        return status == Status::stored || status == Status::kept || status == Status::queued;
    }

    static WriteOutcome stored() { return {}; }
    static WriteOutcome unsaved(QString reason, bool retrying) {
        return {Status::unsaved, retrying, std::move(reason)};
    }
    static WriteOutcome refused(QString reason) { return {Status::refused, false, std::move(reason)}; }
    static WriteOutcome queued() {
        return {Status::queued, true, QStringLiteral("این تغییر همراه با گروه تغییرهای خود ذخیره می‌شود.")};
    }
    static WriteOutcome keptOffline() { return {Status::kept, true, keptOfflineText()}; }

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
