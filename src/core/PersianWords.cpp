#include "core/PersianWords.h"

#include "core/AmountText.h"

#include <QStringList>
#include <cmath>
#include <gmpxx.h>

namespace {
const char* const units[] = {"", "یک", "دو", "سه", "چهار", "پنج", "شش", "هفت", "هشت", "نه"};
const char* const teens[] = {"ده", "یازده", "دوازده", "سیزده", "چهارده", "پانزده", "شانزده", "هفده", "هجده", "نوزده"};
const char* const tens[] = {"", "", "بیست", "سی", "چهل", "پنجاه", "شصت", "هفتاد", "هشتاد", "نود"};
const char* const hundreds[] = {"", "یکصد", "دویست", "سیصد", "چهارصد", "پانصد", "ششصد", "هفتصد", "هشتصد", "نهصد"};
const char* const scales[] = {"", "هزار", "میلیون", "میلیارد", "تریلیون"};
const QString joiner = QStringLiteral(" و ");

// Words of 0..999; the empty text for 0.
QString convertGroup(int v) {
    if (v == 0) return {};
    const int h = v / 100, t = (v % 100) / 10, u = v % 10;
    QString text = QString::fromUtf8(hundreds[h]);
    auto add = [&](const char* word) {
        if (!text.isEmpty()) text += joiner;
        text += QString::fromUtf8(word);
    };
    if (t == 1) {
        add(teens[u]);
        return text;
    }
    if (t > 0) add(tens[t]);
    if (u > 0) add(units[u]);
    return text;
}

QString wholeWords(const mpz_class& n) {
    static const mpz_class trillion("1000000000000");
    static const mpz_class beyondScales("1000000000000000");
    if (n >= beyondScales) {
        // The scale words end at trillion: count the trillions in words.
        const mpz_class high = n / trillion, low = n % trillion;
        QString text = wholeWords(high) + QStringLiteral(" ") + QString::fromUtf8(scales[4]);
        if (low != 0) text += joiner + wholeWords(low);
        return text;
    }
    QStringList pieces;
    mpz_class rest = n;
    for (int i = 0; rest != 0; ++i) {
        const mpz_class group = rest % 1000;
        rest /= 1000;
        if (group == 0) continue;
        QString piece = convertGroup(static_cast<int>(group.get_si()));
        if (*scales[i]) piece += QStringLiteral(" ") + QString::fromUtf8(scales[i]);
        pieces.prepend(piece);
    }
    return pieces.join(joiner);
}
} // namespace

QString numberToPersianWords(double x) {
    if (x == 0) return QStringLiteral("صفر");
    if (!std::isfinite(x)) return {};
    return wholeWords(mpz_class(std::trunc(std::fabs(x))));
}

QString countedPersian(int count, const QString& what) {
    return AmountText::localizeDigits(AmountText::formatNumber(QString::number(count))) + QLatin1Char(' ') + what;
}

QString listedPersian(QStringList parts) {
    if (parts.isEmpty()) return QString();
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral("، ")) + QStringLiteral(" و ") + last;
}
