#include "storage/StorageController.h"

QString StorageKinds::slug(StorageKind kind) {
    return kind == StorageKind::postgres ? QStringLiteral("postgres") : QStringLiteral("files");
}

QString StorageKinds::label(StorageKind kind) {
    return kind == StorageKind::postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("فایل‌های محلی");
}

QString StorageKinds::text(StorageKind kind) {
    return QStringLiteral("StorageKind.") + slug(kind);
}

StorageKind StorageKinds::fromSlug(const QString& slug) {
    return slug == QStringLiteral("postgres") ? StorageKind::postgres : StorageKind::files;
}

QString StorageController::connectionProblem() const {
    if (m_kind != StorageKind::postgres) return {};
    if (!m_problem.isEmpty()) return m_problem;
    if (!m_openError.isEmpty() && !m_lockedMeta) return m_openError;
    if (!m_conflict.isEmpty()) return m_conflict;
    return m_saveError;
}

#include "moc_StorageController.cpp"
