// The version manifest the update host serves: its release entries, the
// version rule that orders them, and what a check answers.
#pragma once

#include "container/Json.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

// A failure of the update check or download. message() is what the user
// reads (Persian where the user can act on it); address() names the file or
// address concerned, when there is one.
class UpdateError : public std::runtime_error {
  public:
    enum class Kind { format, http, file, launch };
    UpdateError(Kind kind, const QString& message, const QString& address = {}, int status = 0)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_address(address),
          m_status(status) {}
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const QString& address() const { return m_address; }
    int status() const { return m_status; }

  private:
    Kind m_kind;
    QString m_message;
    QString m_address;
    int m_status;
};

// One release entry of the manifest.
struct UpdateInfo {
    QString version;
    std::int64_t build = 0;
    QString url;
    // Lower-case hexadecimal; empty when the manifest gave none.
    QString sha256;
    std::int64_t size = 0;
    QStringList notes;
    bool mandatory = false;
    QString date;

    // "1.4.2 (33)", or the version alone without a build.
    QString label() const;
    // Throws UpdateError (format) for a missing version or url, or a "build"
    // or "size" that is no number. JSON null counts as absent.
    static UpdateInfo fromJson(const Json& object, const QString& fallbackUrl = {});
};

struct UpdateManifest {
    UpdateInfo latest;
    // Newest first.
    std::vector<UpdateInfo> releases;

    static UpdateManifest fromJson(const Json& object);
    // The releases newer than the given version and build, in list order.
    std::vector<UpdateInfo> releasesNewerThan(const QString& version, std::int64_t build) const;
};

struct UpdateCheckResult {
    // What to offer; none when nothing newer was found or the check failed.
    std::optional<UpdateInfo> latest;
    QString currentVersion;
    std::optional<QString> error;
    std::vector<UpdateInfo> releases;
};
