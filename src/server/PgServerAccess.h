// The server layer's entry points for the storage service: connecting the
// books' backend and the texts of server failures. The offline mirror is
// not kept yet: every phone's mirror is empty, so there is no copy to read
// while the server is away.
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
