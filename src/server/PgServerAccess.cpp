#include "server/PgServerAccess.h"

#include "server/PgBackend.h"
#include "server/PgErrorText.h"

namespace {

// A mirror that holds nothing, until the offline copy is kept.
class EmptyMirror final : public FileMirror {
  public:
    bool hasRows() const override { return false; }
    int outboxSize() const override { return 0; }
    std::optional<Json> meta() const override { return std::nullopt; }
    std::optional<QDateTime> syncedAt() const override { return std::nullopt; }
};

} // namespace

QCoro::Task<std::shared_ptr<PostgresBackend>> PgServerAccess::connect(PgSettings login, QString phone,
                                                                      PostgresBackend::KeyCallback keyFor,
                                                                      std::shared_ptr<FileMirror> mirror) {
    (void)mirror;
    std::shared_ptr<PgBackend> backend = co_await PgBackend::connect(login, phone, keyFor);
    co_return backend;
}

QCoro::Task<std::shared_ptr<FileMirror>> PgServerAccess::openMirror(QString folder, QString phone,
                                                                    QString serverIdentity) {
    (void)folder;
    (void)phone;
    (void)serverIdentity;
    co_return std::make_shared<EmptyMirror>();
}

std::shared_ptr<MirrorBackend> PgServerAccess::mirrorBackend(std::shared_ptr<FileMirror> mirror,
                                                             std::optional<BooksCipher> cipher) {
    // An empty mirror is never opened for reading (the storage service asks
    // for rows first).
    (void)mirror;
    (void)cipher;
    return nullptr;
}

QString PgServerAccess::describePgError(std::exception_ptr error,
                                        const std::optional<PgSettings>& login) const {
    return ::describePgError(error, login);
}
