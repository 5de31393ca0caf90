#include "backup/BackupKind.h"

#include "storage/Jalali.h"
#include "storage/StorageService.h"

#include <QTimeZone>

namespace BackupService {

namespace {

struct KindNames {
    BackupKind kind;
    const char* slug;
    QString label;
};

const std::vector<KindNames>& kindNames() {
    static const std::vector<KindNames> names = {
        {BackupKind::manual, "manual", QStringLiteral("دستی")},
        {BackupKind::automatic, "auto", QStringLiteral("خودکار")},
        {BackupKind::restorePoint, "restore-point", QStringLiteral("نقطه بازگشت")},
        {BackupKind::preReset, "pre-reset", QStringLiteral("پیش از پاک‌سازی")},
        {BackupKind::preUpdate, "pre-update", QStringLiteral("پیش از به‌روزرسانی")},
        {BackupKind::onExit, "exit", QStringLiteral("هنگام خروج")},
        {BackupKind::preConvert, "pre-convert", QStringLiteral("پیش از انتقال پایگاه داده")},
    };
    return names;
}

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

const std::vector<BackupKind>& allKinds() {
    static const std::vector<BackupKind> kinds = [] {
        std::vector<BackupKind> out;
        for (const KindNames& k : kindNames())
            out.push_back(k.kind);
        return out;
    }();
    return kinds;
}

QString slug(BackupKind kind) {
    return QLatin1String(kindNames().at(static_cast<std::size_t>(kind)).slug);
}

QString label(BackupKind kind) {
    return kindNames().at(static_cast<std::size_t>(kind)).label;
}

const QRegularExpression& backupNamePattern() {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^backup_(?:(\+\d{6,15})_)?(?:(.+)_)?(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})_([a-z-]+)\.zip$)"));
    return pattern;
}

BackupKind fromFileName(const QString& name) {
    const QRegularExpressionMatch match = backupNamePattern().match(name);
    if (match.hasMatch()) {
        const QString group = match.captured(4);
        for (const KindNames& k : kindNames())
            if (group == QLatin1String(k.slug)) return k.kind;
    } else {
        for (const KindNames& k : kindNames())
            if (name.endsWith(QLatin1Char('_') + QLatin1String(k.slug) + QStringLiteral(".zip")))
                return k.kind;
    }
    return BackupKind::manual;
}

const std::vector<SectionLabel>& sectionLabels() {
    // The storage's own names and labels, in its order.
    static const std::vector<SectionLabel> labels = [] {
        std::vector<SectionLabel> out;
        for (const QString& section : StorageService::sectionNames())
            out.push_back({section, StorageService::sectionLabel(section)});
        return out;
    }();
    return labels;
}

std::optional<QString> sectionKeyOfFile(const QString& name) {
    for (const SectionLabel& s : sectionLabels())
        if (name.startsWith(s.key)) return s.key;
    return std::nullopt;
}

QString sectionNameForFile(const QString& name) {
    for (const SectionLabel& s : sectionLabels())
        if (name.startsWith(s.key)) return s.label;
    return name;
}

const std::vector<QString>& containerExtensions() {
    static const std::vector<QString> extensions = {QStringLiteral(".oss"), QStringLiteral(".ossbak"),
                                                    QStringLiteral(".osslog"), QStringLiteral(".gs"),
                                                    QStringLiteral(".bak")};
    return extensions;
}

std::optional<QString> containerFileForPhone(const QString& name, const QString& phone) {
    const std::optional<QString> key = sectionKeyOfFile(name);
    if (!key) return std::nullopt;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    const QString extension = name.mid(dot);
    bool known = false;
    for (const QString& e : containerExtensions())
        known = known || e == extension;
    if (!known) return std::nullopt;
    const QString base = name.left(dot);
    static const QRegularExpression yearSuffix(QStringLiteral("_\\d{4}$"));
    const QRegularExpressionMatch year = yearSuffix.match(base);
    return *key + phone + (year.hasMatch() ? year.captured(0) : QString()) + extension;
}

bool isPgBackupFile(const QString& name) {
    return name == kPgJsonEntry || name == kPgSqlEntry;
}

QString backupNameSlug(const QString& shopTitle) {
    QString slug = shopTitle.trimmed();
    if (slug.isEmpty() || slug == QStringLiteral("عنوان فروشگاه")) return QString();
    static const QRegularExpression others(QStringLiteral("[^\\p{L}\\p{N}]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression ends(QStringLiteral("^-+|-+$"));
    slug.replace(others, QStringLiteral("-"));
    slug.remove(ends);
    if (slug.size() > 40) slug.truncate(40);
    return slug;
}

QString fileStamp(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    const JalaliDate date = Jalali::fromGregorian(local.date());
    const QTime time = local.time();
    return QStringLiteral("%1-%2-%3_%4-%5-%6")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(two(date.month), two(date.day), two(time.hour()), two(time.minute()), two(time.second()));
}

QString backupFileName(const QString& phone, const QString& shopSlug, const QString& stamp, BackupKind kind) {
    QString name = QStringLiteral("backup_") + phone + QLatin1Char('_');
    if (!shopSlug.isEmpty()) name += shopSlug + QLatin1Char('_');
    return name + stamp + QLatin1Char('_') + slug(kind) + QStringLiteral(".zip");
}

QString isoUtcText(std::int64_t micros) {
    const std::int64_t millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const int extra = static_cast<int>(micros - millis * 1000);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (extra != 0) text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

} // namespace BackupService
