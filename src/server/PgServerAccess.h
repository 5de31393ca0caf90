// src/server/ holds the shared server's books over libpq, driven by the
// window's event loop (PgConnection: named parameters, exact moments and
// arrays, our own time limits, notices while idle), the row layout (PgRows),
// the guarded commit, number claims, changed-rows-only loading and change
// notices (PgBackend: the tables, connecting and the lifecycle in
// PgBackend.cpp, the serial queue and the commit in PgBackendCommit.cpp,
// loading, erasing and replacing in PgBackendLoad.cpp, claims in
// PgBackendClaims.cpp, notices in PgBackendNotices.cpp, what they share in
// PgBackendParts.h), the offline copy with its outbox and the read-only books
// over it (PgMirror: PgFileMirror, PgMirrorBackend; the backend's side in
// PgBackendMirror.cpp), per-phone roles and databases (PgRoles), certificate
// pinning through a loopback relay (PgTls: PgPinnedRelay, PgCertMismatch), the
// Persian texts of server failures (PgErrorText) and PgServerAccess, installed
// by main.cpp; finding servers (PgDiscovery: the SSLRequest probe, private
// interface addresses, scans in batches), the PostgreSQL download and silent
// install (PgInstaller: release list, vendor probes, the digest list, the
// option file in an owner-only folder, the password cut from every line) and
// the setup job (PgSetupJob) under the wizard server/ui/PgSetupWizard;
// testing/PgTestServer starts a throw-away PostgreSQL 15 on a free loopback
// port for tests and benchmarks.
//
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
