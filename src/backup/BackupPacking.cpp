#include "backup/BackupPacking.h"

#include "backup/BackupService.h"
#include "storage/Background.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

struct PackState {
    std::function<void(int)> onFile;
    int sent = 0; // indices handed to onFile, on the calling thread
};

struct ProgressRelay {
    std::shared_ptr<PackState> state;
    QObject* home = nullptr;
    int files = 0;
    std::atomic<int> announced{0};

    // Indices up to (but not including) `upTo` are announced once each.
    void announce(int upTo) {
        int from = announced.load();
        while (from < upTo && !announced.compare_exchange_weak(from, upTo)) {
        }
        for (int i = from; i < upTo; ++i)
            QMetaObject::invokeMethod(
                home,
                [s = state, i] {
                    if (s->onFile && i == s->sent) {
                        ++s->sent;
                        s->onFile(i);
                    }
                },
                Qt::QueuedConnection);
    }
};

// libzip compresses the entries in order while closing and reports an equal
// share per entry: entry 0 is "backup.json", file i is entry i + 1.
void packProgress(zip_t*, double progress, void* data) {
    auto* relay = static_cast<ProgressRelay*>(data);
    const int entries = relay->files + 1;
    // A share's start may land a hair below its whole number.
    const int current = std::min(entries - 1, static_cast<int>(progress * entries + 1e-6));
    relay->announce(std::min(relay->files, current));
}

QString zipFailure(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        throw std::runtime_error(reason.toStdString());
    }
    ::close(fd);
}

// The worker: any failure is its text, and nothing is left at `part`.
std::optional<QString> packZip(const QByteArray& info, const QStringList& paths, const QString& part,
                               std::int64_t packedAtSecs, ProgressRelay& relay) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return text;
    }
    const auto fail = [&](const QString& text) -> std::optional<QString> {
        zip_discard(archive);
        QFile::remove(part);
        return text;
    };
    const auto addEntry = [&](const QString& name, zip_source_t* source, std::uint32_t mode,
                              std::int64_t mtime) -> bool {
        if (!source) return false;
        const zip_int64_t index =
            zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        return zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0) == 0 &&
               zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX,
                                                (S_IFREG | (mode & 07777)) << 16) == 0 &&
               zip_file_set_mtime(archive, i, static_cast<time_t>(mtime), 0) == 0;
    };
    if (!addEntry(QStringLiteral("backup.json"), zip_source_buffer(archive, info.constData(), info.size(), 0),
                  0644, packedAtSecs))
        return fail(zipFailure(archive));
    for (const QString& path : paths) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return fail(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (!addEntry(QFileInfo(path).fileName(),
                      zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1), st.st_mode,
                      st.st_mtime))
            return fail(zipFailure(archive));
    }
    zip_register_progress_callback_with_state(archive, 0.0001, packProgress, nullptr, &relay);
    if (zip_close(archive) != 0) return fail(zipFailure(archive));
    relay.announce(relay.files);
    try {
        syncFile(part);
    } catch (const std::exception& e) {
        QFile::remove(part);
        return QString::fromStdString(e.what());
    }
    return std::nullopt;
}

} // namespace

namespace BackupPacking {

QCoro::Task<void> zipInBackground(QByteArray infoJson, std::function<void(int)> onFile, QStringList paths,
                                  QString zipPath, std::int64_t packedAtSecs) {
    auto state = std::make_shared<PackState>();
    state->onFile = std::move(onFile);
    QObject* home = QCoreApplication::instance();
    const QString part = partName(zipPath);
    // The job's end is queued after the index messages, so they all arrive first.
    std::function<std::optional<QString>()> pack = [state, home, infoJson, paths, part,
                                                     packedAtSecs]() -> std::optional<QString> {
        try {
            ProgressRelay relay;
            relay.state = state;
            relay.home = home;
            relay.files = static_cast<int>(paths.size());
            return packZip(infoJson, paths, part, packedAtSecs, relay);
        } catch (const std::exception& e) {
            QFile::remove(part);
            return QString::fromStdString(e.what());
        }
    };
    const std::optional<QString> failure = co_await waitFor(startOnPool(std::move(pack)));
    if (failure) throw BackupError(*failure);
}

} // namespace BackupPacking
