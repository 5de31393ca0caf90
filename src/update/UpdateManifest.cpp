#include "update/UpdateManifest.h"

#include "update/UpdateService.h"

#include <algorithm>
#include <cmath>

namespace {

// A value absent or JSON null counts as absent.
const Json* manifestField(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Any JSON value as text: a string as it is, anything else as compact JSON.
QString manifestText(const Json* value) {
    if (!value) return {};
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

std::int64_t manifestWhole(const Json* value, const char* key) {
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
            throw UpdateError(UpdateError::Kind::format, QStringLiteral("manifest \"%1\" is out of range").arg(QLatin1String(key)));
        return static_cast<std::int64_t>(std::trunc(number));
    }
    throw UpdateError(UpdateError::Kind::format, QStringLiteral("manifest \"%1\" is not a number").arg(QLatin1String(key)));
}

} // namespace

QString UpdateInfo::label() const {
    return build >= 1 ? version + QStringLiteral(" (") + QString::number(build) + QStringLiteral(")") : version;
}

UpdateInfo UpdateInfo::fromJson(const Json& object, const QString& fallbackUrl) {
    UpdateInfo info;
    info.version = manifestText(manifestField(object, "version")).trimmed();
    if (info.version.isEmpty())
        throw UpdateError(UpdateError::Kind::format, QStringLiteral("manifest has no \"version\""));
    QString url = manifestText(manifestField(object, "url"));
    if (url.trimmed().isEmpty()) url = fallbackUrl;
    info.url = url.trimmed();
    if (info.url.isEmpty()) throw UpdateError(UpdateError::Kind::format, QStringLiteral("manifest has no \"url\""));
    info.build = manifestWhole(manifestField(object, "build"), "build");
    info.sha256 = manifestText(manifestField(object, "sha256")).trimmed().toLower();
    info.size = manifestWhole(manifestField(object, "size"), "size");
    if (const Json* notes = manifestField(object, "notes"); notes && notes->is_array())
        for (const Json& note : *notes) {
            const QString text = manifestText(note.is_null() ? nullptr : &note);
            if (!text.trimmed().isEmpty()) info.notes << text;
        }
    const Json* mandatory = manifestField(object, "mandatory");
    info.mandatory = mandatory && mandatory->is_boolean() && mandatory->get<bool>();
    info.date = manifestText(manifestField(object, "date")).trimmed();
    return info;
}

UpdateManifest UpdateManifest::fromJson(const Json& object) {
    UpdateManifest manifest;
    manifest.latest = UpdateInfo::fromJson(object);
    std::vector<UpdateInfo> releases;
    if (const Json* list = manifestField(object, "releases"); list && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object()) releases.push_back(UpdateInfo::fromJson(entry, manifest.latest.url));
    std::stable_sort(releases.begin(), releases.end(), [](const UpdateInfo& a, const UpdateInfo& b) {
        return UpdateService::compareVersions(a.version, a.build, b.version, b.build) > 0;
    });
    if (releases.empty()) {
        manifest.releases.push_back(manifest.latest);
        return manifest;
    }
    const UpdateInfo& newest = releases.front();
    const bool same =
        UpdateService::compareVersions(newest.version, newest.build, manifest.latest.version, manifest.latest.build) == 0;
    if (same && manifest.latest.notes.isEmpty()) {
        // The top level repeats the newest release without its notes.
        manifest.latest.notes = newest.notes;
        manifest.latest.mandatory = manifest.latest.mandatory || newest.mandatory;
        if (manifest.latest.date.isEmpty()) manifest.latest.date = newest.date;
    }
    if (!same) manifest.releases.push_back(manifest.latest);
    manifest.releases.insert(manifest.releases.end(), releases.begin(), releases.end());
    return manifest;
}

std::vector<UpdateInfo> UpdateManifest::releasesNewerThan(const QString& version, std::int64_t build) const {
    std::vector<UpdateInfo> newer;
    for (const UpdateInfo& release : releases)
        if (UpdateService::compareVersions(release.version, release.build, version, build) > 0) newer.push_back(release);
    return newer;
}
