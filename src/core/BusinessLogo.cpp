#include "core/BusinessLogo.h"

#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/PlatformError.h"
#include "storage/StorageErrors.h"

#include <QDir>
#include <QFileInfo>

namespace BusinessLogo {

namespace {
QString normalised(const QString& path) {
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

constexpr Qt::CaseSensitivity kPathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif
} // namespace

QString folder() {
    return normalised(Folders::current().documents() + QStringLiteral("/Accounting/Logo"));
}

QString target() {
    return folder() + QStringLiteral("/Logo.svg");
}

bool isOwnPath(const QString& path) {
    const QString clean = normalised(path);
    // A relative path would be read against whatever folder the program
    // happens to run in.
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean)) return false;
    const QFileInfo info(clean);
    return QString::compare(info.path(), folder(), kPathCase) == 0 && !info.fileName().isEmpty() &&
           info.fileName() != QLatin1String("..");
}

std::optional<QByteArray> read(const QString& logoPath) {
    if (!isOwnPath(logoPath)) return std::nullopt;
    try {
        return FileSystem::current().readAll(normalised(logoPath));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

bool isSvgName(const QString& path) {
    return path.toLower().endsWith(QLatin1String(".svg"));
}

void copyIn(const QString& source) {
    FileSystem& files = FileSystem::current();
    const std::optional<QByteArray> bytes = files.readAll(source);
    if (!bytes)
        throw UserFailure(QStringLiteral("فایل انتخاب‌شده پیدا نشد."),
                          QStringLiteral("No logo file at ") + source);
    files.makeFolders(folder());
    files.writeAtomic(target(), *bytes);
}

} // namespace BusinessLogo
