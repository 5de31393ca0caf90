#include "server/PgServerAccess.h"

#include "server/PgBackend.h"
#include "server/PgErrorText.h"

QCoro::Task<std::shared_ptr<PostgresBackend>> PgServerAccess::connect(PgSettings login, QString phone,
                                                                      PostgresBackend::KeyCallback keyFor,
                                                                      std::shared_ptr<FileMirror> mirror) {
    std::shared_ptr<PgBackend> backend = co_await PgBackend::connect(login, phone, keyFor);
    if (auto own = std::dynamic_pointer_cast<PgFileMirror>(mirror)) {
        std::exception_ptr failure;
        try {
            std::optional<Json> meta = co_await backend->encryptionMeta();
            co_await backend->adopt(own, meta);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // What was not sent stays in the outbox, which closing saves.
            co_await backend->close();
            std::rethrow_exception(failure);
        }
    }
    co_return backend;
}

QCoro::Task<std::shared_ptr<FileMirror>> PgServerAccess::openMirror(QString folder, QString phone,
                                                                    QString serverIdentity) {
    std::shared_ptr<FileMirror> mirror = co_await PgFileMirror::open(folder, phone, serverIdentity);
    co_return mirror;
}

std::shared_ptr<MirrorBackend> PgServerAccess::mirrorBackend(std::shared_ptr<FileMirror> mirror,
                                                             std::optional<BooksCipher> cipher) {
    auto own = std::dynamic_pointer_cast<PgFileMirror>(mirror);
    if (!own) return nullptr;
    return std::make_shared<PgMirrorBackend>(own, cipher);
}

QString PgServerAccess::describePgError(std::exception_ptr error,
                                        const std::optional<PgSettings>& login) const {
    return ::describePgError(error, login);
}
