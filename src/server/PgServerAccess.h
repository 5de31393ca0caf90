// The server layer's entry points for the storage service: connecting the
// books' backend with its offline mirror, the read-only books over that
// mirror, and the texts of server failures.
#pragma once

#include "storage/ServerBackends.h"

class PgServerAccess final : public ServerAccess {
  public:
    QCoro::Task<std::shared_ptr<PostgresBackend>> connect(PgSettings login, QString phone,
                                                          PostgresBackend::KeyCallback keyFor,
                                                          std::shared_ptr<FileMirror> mirror) override;
    QCoro::Task<std::shared_ptr<FileMirror>> openMirror(QString folder, QString phone,
                                                        QString serverIdentity) override;
    std::shared_ptr<MirrorBackend> mirrorBackend(std::shared_ptr<FileMirror> mirror,
                                                 std::optional<BooksCipher> cipher) override;
    QString describePgError(std::exception_ptr error, const std::optional<PgSettings>& login) const override;
};
