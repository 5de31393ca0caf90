#include "platform/Addresses.h"

namespace Addresses {

QString shown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString scrubbed(const QString& text, const QUrl& url) {
    QString out = text;
    const QString plain = shown(url);
    for (const QString& full : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
        if (!full.isEmpty() && full != plain) out.replace(full, plain);
    if (!url.query().isEmpty()) out.replace(url.query(), QStringLiteral("…"));
    if (!url.userInfo().isEmpty()) out.replace(url.userInfo(), QStringLiteral("…"));
    return out;
}

} // namespace Addresses
