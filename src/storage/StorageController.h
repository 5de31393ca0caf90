// The observable state of the books storage that pages read: where the books
// are kept, why they could not be opened, whether they are sealed, and the
// read-only viewer mode. Written only by the storage service and the
// connection guard; every change of a field is announced by its name.
#pragma once

#include "container/Json.h"
#include "storage/PgSettings.h"
#include "storage/SliceBackend.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class VeskSecureStorage;

enum class StorageKind { files, postgres };

namespace StorageKinds {
// The text stored under "Backend".
QString slug(StorageKind kind);
// The kind's name in progress and result texts.
QString label(StorageKind kind);
// "StorageKind.files" / "StorageKind.postgres".
QString text(StorageKind kind);
// postgres for exactly "postgres", files for anything else.
StorageKind fromSlug(const QString& slug);
} // namespace StorageKinds

class StorageController final : public QObject {
    Q_OBJECT
  public:
    StorageKind kind() const { return m_kind; }
    const PgSettings& settings() const { return m_settings; }
    const QString& saveError() const { return m_saveError; }
    const QString& conflict() const { return m_conflict; }
    const QString& openError() const { return m_openError; }
    const std::optional<Json>& lockedMeta() const { return m_lockedMeta; }
    bool encrypted() const { return m_encrypted; }
    int revision() const { return m_revision; }
    const QString& problem() const { return m_problem; }
    bool viewer() const { return m_viewer; }
    const QString& viewerMessage() const { return m_viewerMessage; }
    const std::optional<QDateTime>& viewerSince() const { return m_viewerSince; }
    int unsent() const { return m_unsent; }
    const QString& setAsidePath() const { return m_setAsidePath; }

    void setKind(StorageKind v) { assign(m_kind, v, "kind"); }
    void setSettings(const PgSettings& v) { assign(m_settings, v, "settings"); }
    void setSaveError(const QString& v) { assign(m_saveError, v, "saveError"); }
    void setConflict(const QString& v) { assign(m_conflict, v, "conflict"); }
    void setOpenError(const QString& v) { assign(m_openError, v, "openError"); }
    void setLockedMeta(const std::optional<Json>& v) { assign(m_lockedMeta, v, "lockedMeta"); }
    void setEncrypted(bool v) { assign(m_encrypted, v, "encrypted"); }
    void setRevision(int v) { assign(m_revision, v, "revision"); }
    void setProblem(const QString& v) { assign(m_problem, v, "problem"); }
    void setViewer(bool v) { assign(m_viewer, v, "viewer"); }
    void setViewerMessage(const QString& v) { assign(m_viewerMessage, v, "viewerMessage"); }
    void setViewerSince(const std::optional<QDateTime>& v) { assign(m_viewerSince, v, "viewerSince"); }
    void setUnsent(int v) { assign(m_unsent, v, "unsent"); }
    void setSetAsidePath(const QString& v) { assign(m_setAsidePath, v, "setAsidePath"); }

    // What keeps the server books from working, for the connection notice;
    // "" on local files and for books that only wait for their password.
    QString connectionProblem() const;

    // Plain state of the open books, changed only by StorageService::connect.
    std::shared_ptr<SliceBackend> backend;
    QString phone;
    QString folder;
    VeskSecureStorage* config = nullptr;

  Q_SIGNALS:
    // The name of the observable field that changed.
    void changed(const QString& field);
    // A change was kept in the server's outbox while the server did not
    // answer (BooksStore::onKept).
    void changeKept();

  private:
    template <typename T> void assign(T& field, const T& value, const char* name) {
        if (field == value) return;
        field = value;
        Q_EMIT changed(QString::fromLatin1(name));
    }

    StorageKind m_kind = StorageKind::files;
    PgSettings m_settings;
    QString m_saveError;
    QString m_conflict;
    QString m_openError;
    std::optional<Json> m_lockedMeta;
    bool m_encrypted = false;
    int m_revision = 0;
    QString m_problem;
    bool m_viewer = false;
    QString m_viewerMessage;
    std::optional<QDateTime> m_viewerSince;
    int m_unsent = 0;
    QString m_setAsidePath;
};
