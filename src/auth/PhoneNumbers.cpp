#include "auth/PhoneNumbers.h"

#include <QStringList>

namespace PhoneNumbers {

const PhoneCountry& iranCountry() {
    static const PhoneCountry& iran = *countryByIso(u"IR");
    return iran;
}

const PhoneCountry* countryByIso(QStringView iso) {
    for (const PhoneCountry& row : countries())
        if (row.iso == iso) return &row;
    return nullptr;
}

QString asciiDigits(QStringView text) {
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(c);
        else if (u >= 0x06F0 && u <= 0x06F9) // Persian digits
            digits.append(QChar(u'0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic digits
            digits.append(QChar(u'0' + (u - 0x0660)));
    }
    return digits;
}

QString nationalNumber(QStringView text, const PhoneCountry& country) {
    QString d = asciiDigits(text);
    const QString international = QStringLiteral("00") + country.dialCode.toString();
    if (d.startsWith(international)) d.remove(0, international.size());
    // A number that fits the country may itself begin with the dial code's
    // digits; only a longer one carries the dial code.
    if (d.size() > country.maxLength && d.startsWith(country.dialCode)) d.remove(0, country.dialCode.size());
    qsizetype zeros = 0;
    while (zeros < d.size() && d.at(zeros) == u'0')
        ++zeros;
    d.remove(0, zeros);
    // Where the zero belongs to the number, typing it with or without the
    // zero gives the one number the country uses.
    if (country.leadingZero && !d.isEmpty()) d.prepend(u'0');
    return d;
}

std::optional<QString> toE164(QStringView text, const PhoneCountry& country) {
    const QString national = nationalNumber(text, country);
    if (national.size() < country.minLength || national.size() > country.maxLength) return std::nullopt;
    return QStringLiteral("+") + country.dialCode.toString() + national;
}

const PhoneCountry* countryOfPhone(QStringView e164, std::span<const PhoneCountry> table) {
    if (!e164.startsWith(u'+')) return nullptr;
    const QStringView digits = e164.mid(1);
    const PhoneCountry* best = nullptr;
    for (const PhoneCountry& row : table) {
        if (row.dialCode.isEmpty() || !digits.startsWith(row.dialCode)) continue;
        if (!best || row.dialCode.size() > best->dialCode.size() ||
            (row.dialCode.size() == best->dialCode.size() && row.mainOfDialCode && !best->mainOfDialCode))
            best = &row;
    }
    return best;
}

QString prettyPhone(const QString& e164) {
    const PhoneCountry* country = countryOfPhone(e164);
    if (!country) return e164;
    const QStringView national = QStringView(e164).mid(1 + country->dialCode.size());
    QStringList groups;
    if (national.size() == 10) {
        groups << national.mid(0, 3).toString() << national.mid(3, 3).toString()
               << national.mid(6).toString();
    } else {
        for (qsizetype i = 0; i < national.size(); i += 3)
            groups << national.mid(i, 3).toString();
    }
    return QStringLiteral("+") + country->dialCode.toString() + u' ' + groups.join(u' ');
}

QString countryNameFa(const PhoneCountry& country) {
    return (country.nameFa.isEmpty() ? country.nameEn : country.nameFa).toString();
}

QString faDigits(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'0' && c <= u'9') c = QChar(0x06F0 + (c.unicode() - u'0'));
    return out;
}

} // namespace PhoneNumbers
