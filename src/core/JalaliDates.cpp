#include "core/JalaliDates.h"

#include <QHash>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <limits>
#include <map>

namespace {

// A whole decimal number with an optional sign and blanks around it. Hand-made
// rather than QString::toInt so that only ASCII digits count and the accepted
// form does not depend on Qt's number parsing rules.
std::optional<int> parseNumber(QStringView text) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) return std::nullopt;

    // The limit only has to stop overflow; range checks come later.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// Zero-padded with the sign, if any, ahead of the zeros.
QString padded(int value, int width) {
    const QString digits = QString::number(qAbs(qint64(value))).rightJustified(width, u'0');
    return value < 0 ? u'-' + digits : digits;
}

} // namespace

std::optional<JalaliDate> JalaliDates::parseJalali(const QString& text) {
    const QString latin = latinDigits(text.trimmed());

    std::optional<int> parts[3];
    int count = 0;
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= latin.size(); ++i) {
        if (i < latin.size() && latin[i] != u'/' && latin[i] != u'-' && latin[i] != u'.') continue;
        if (count == 3) return std::nullopt;
        parts[count] = parseNumber(QStringView(latin).mid(partStart, i - partStart));
        if (!parts[count]) return std::nullopt;
        ++count;
        partStart = i + 1;
    }
    if (count != 3) return std::nullopt;
    return Jalali::make(*parts[0], *parts[1], *parts[2]);
}

QString JalaliDates::formatJalali(const JalaliDate& date) {
    return padded(date.year, 4) + u'/' + padded(date.month, 2) + u'/' + padded(date.day, 2);
}

QString JalaliDates::latinDigits(const QString& text) {
    return Jalali::latinDigits(text);
}

QString JalaliDates::monthName(int month) {
    static const QStringList names{
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
        QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
        QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
        QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند"),
    };
    if (month < 1 || month > 12) return QString();
    return names[month - 1];
}

namespace {

// What a thread learned of its local days lately; forgotten after a few
// seconds, so a changed system zone is followed soon, and at once when the
// zone named by TZ changes.
struct LocalDays {
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    std::string zone;
    QHash<QString, std::optional<qint64>> startOfText;
    // Day start -> (next day's start, the Jalali day).
    std::map<qint64, std::pair<qint64, JalaliDate>> days;

    static LocalDays& current() {
        thread_local LocalDays cache;
        const auto now = std::chrono::steady_clock::now();
        const char* named = std::getenv("TZ");
        const std::string_view zone = named ? named : "";
        if (now - cache.since > std::chrono::seconds(3) || zone != cache.zone || cache.startOfText.size() > 8192 ||
            cache.days.size() > 8192) {
            cache.startOfText.clear();
            cache.days.clear();
            cache.since = now;
            cache.zone = zone;
        }
        return cache;
    }
};

std::optional<qint64> readDayStartMs(const QString& text) {
    const QStringList parts = JalaliDates::latinDigits(text.trimmed()).split(QLatin1Char('/'));
    if (parts.size() != 3) return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (numbers[1] < 1 || numbers[1] > 12 || numbers[2] < 1 || numbers[2] > 31) return std::nullopt;
    const std::optional<JalaliDate> date = Jalali::make(numbers[0], numbers[1], numbers[2]);
    if (!date) return std::nullopt;
    const QDateTime start = Jalali::startOfDay(*date);
    if (!start.isValid()) return std::nullopt;
    return start.toMSecsSinceEpoch();
}

} // namespace

std::optional<qint64> JalaliDates::dayStartMs(const QString& text) {
    LocalDays& cache = LocalDays::current();
    const auto found = cache.startOfText.constFind(text);
    if (found != cache.startOfText.constEnd()) return *found;
    const std::optional<qint64> start = readDayStartMs(text);
    cache.startOfText.insert(text, start);
    return start;
}

JalaliDate JalaliDates::localDayOf(qint64 millis) {
    LocalDays& cache = LocalDays::current();
    auto after = cache.days.upper_bound(millis);
    if (after != cache.days.begin()) {
        const auto& [start, day] = *std::prev(after);
        if (millis < day.first) return day.second;
    }
    const QDate date = QDateTime::fromMSecsSinceEpoch(millis).date();
    if (!date.isValid()) return {};
    const JalaliDate jalali = Jalali::fromGregorian(date);
    const QDateTime start = date.startOfDay();
    const QDateTime next = date.addDays(1).startOfDay();
    if (start.isValid() && next.isValid() && start.toMSecsSinceEpoch() <= millis &&
        millis < next.toMSecsSinceEpoch())
        cache.days[start.toMSecsSinceEpoch()] = {next.toMSecsSinceEpoch(), jalali};
    return jalali;
}

std::optional<ReportPeriod> ReportPeriod::ofDays(const JalaliDate& first, const JalaliDate& last) {
    const QDateTime start = Jalali::startOfDay(first);
    const QDate lastDay = Jalali::toGregorian(last);
    if (!start.isValid() || !lastDay.isValid()) return std::nullopt;
    const QDateTime after = Jalali::startOfDay(Jalali::fromGregorian(lastDay.addDays(1)));
    if (!after.isValid()) return std::nullopt;
    return ReportPeriod{start.toMSecsSinceEpoch(), after.toMSecsSinceEpoch() - 1};
}
