// Account phone numbers: typed text to E.164, the country of a number, the
// display form, digits in three scripts, and the shipped country table.
#include "auth/PhoneNumbers.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

const PhoneCountry& country(const char16_t* iso) {
    const PhoneCountry* row = PhoneNumbers::countryByIso(iso);
    if (!row) throw std::runtime_error("no such country in the table");
    return *row;
}

TEST(PhoneNumbers, DigitsOfAnyScriptBecomeAscii) {
    EXPECT_EQ(PhoneNumbers::asciiDigits(u"+۹۸ ۹۱۲-۳۴۵ ۶۷۸۹"), QStringLiteral("989123456789"));
    EXPECT_EQ(PhoneNumbers::asciiDigits(u"٠٩١٢ ٣٤٥ abc 6789"), QStringLiteral("09123456789"));
    EXPECT_EQ(PhoneNumbers::asciiDigits(u"tel: (x)"), QString());
    EXPECT_EQ(PhoneNumbers::faDigits(u"+98 912-345 abc"), QStringLiteral("+۹۸ ۹۱۲-۳۴۵ abc"));
    EXPECT_EQ(PhoneNumbers::faDigits(PhoneNumbers::asciiDigits(u"۰۱۲۳۴۵۶۷۸۹")), QStringLiteral("۰۱۲۳۴۵۶۷۸۹"));
}

TEST(PhoneNumbers, TypedTextGivesTheNationalNumberAndE164) {
    struct Case {
        const char16_t* iso;
        const char16_t* typed;
        const char16_t* national;
        const char16_t* e164; // nullptr: the length does not fit
    };
    const Case cases[] = {
        // Every way of writing one Iranian mobile number.
        {u"IR", u"9123456789", u"9123456789", u"+989123456789"},
        {u"IR", u"0912 345 6789", u"9123456789", u"+989123456789"},
        {u"IR", u"+98 912 345 6789", u"9123456789", u"+989123456789"},
        {u"IR", u"+98 0912 345 6789", u"9123456789", u"+989123456789"},
        {u"IR", u"0098 912 345 6789", u"9123456789", u"+989123456789"},
        {u"IR", u"۰۹۱۲ ۳۴۵ ۶۷۸۹", u"9123456789", u"+989123456789"},
        {u"IR", u"٩٨٩١٢٣٤٥٦٧٨٩", u"9123456789", u"+989123456789"},
        // A national number that begins with the dial code's digits keeps them.
        {u"IR", u"9812345678", u"9812345678", u"+989812345678"},
        // Too short and too long.
        {u"IR", u"912 345 678", u"912345678", nullptr},
        {u"IR", u"91234567890", u"91234567890", nullptr},
        {u"IR", u"", u"", nullptr},
        // Other countries, one- and three-digit dial codes.
        {u"US", u"+1 (415) 555-2671", u"4155552671", u"+14155552671"},
        {u"DE", u"0151 23456789", u"15123456789", u"+4915123456789"},
        {u"FI", u"00358 40 1234567", u"401234567", u"+358401234567"},
        // Where the zero belongs to the number it stays, typed or not.
        {u"CI", u"07 01 02 03 04", u"0701020304", u"+2250701020304"},
        {u"CI", u"+225 07 01 02 03 04", u"0701020304", u"+2250701020304"},
        {u"CI", u"7 01 02 03 04", u"0701020304", u"+2250701020304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.iso).toStdString() + " " +
                     QString::fromUtf16(c.typed).toStdString());
        const PhoneCountry& row = country(c.iso);
        EXPECT_EQ(PhoneNumbers::nationalNumber(c.typed, row), QString::fromUtf16(c.national));
        const std::optional<QString> e164 = PhoneNumbers::toE164(c.typed, row);
        if (c.e164)
            EXPECT_EQ(e164.value_or(QStringLiteral("none")), QString::fromUtf16(c.e164));
        else
            EXPECT_FALSE(e164.has_value()) << e164->toStdString();
    }
}

TEST(PhoneNumbers, CountryOfAnE164Number) {
    struct Case {
        const char16_t* e164;
        const char16_t* iso; // nullptr: none
    };
    const Case cases[] = {
        {u"+989123456789", u"IR"},
        // Shared dial codes go to their main country.
        {u"+14155552671", u"US"},
        {u"+16135550123", u"US"},
        {u"+79161234567", u"RU"},
        {u"+77011234567", u"RU"},
        {u"+447911123456", u"GB"},
        {u"+358401234567", u"FI"},
        {u"+2250701020304", u"CI"},
        {u"989123456789", nullptr},
        {u"+", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        const PhoneCountry* row = PhoneNumbers::countryOfPhone(c.e164);
        const QString found = row ? row->iso.toString() : QStringLiteral("none");
        EXPECT_EQ(found, c.iso ? QString::fromUtf16(c.iso) : QStringLiteral("none"))
            << QString::fromUtf16(c.e164).toStdString();
    }
}

TEST(PhoneNumbers, LongestDialCodeWins) {
    const PhoneCountry table[] = {
        {u"AA", u"1", 3, 9, u"A", u"", false, false},   {u"BB", u"12", 3, 9, u"B", u"", false, false},
        {u"CC", u"123", 3, 9, u"C", u"", false, false}, {u"DD", u"12", 3, 9, u"D", u"", false, false},
        {u"EE", u"4", 3, 9, u"E", u"", false, false},   {u"FF", u"4", 3, 9, u"F", u"", true, false},
    };
    const std::map<QString, QString> expected = {
        {"+1239", "CC"}, {"+129", "BB"}, {"+19", "AA"}, {"+49", "FF"}, {"+59", "none"},
    };
    for (const auto& [e164, iso] : expected) {
        const PhoneCountry* row = PhoneNumbers::countryOfPhone(e164, table);
        EXPECT_EQ(row ? row->iso.toString() : QStringLiteral("none"), iso) << e164.toStdString();
    }
}

TEST(PhoneNumbers, DisplayFormGroupsTheNationalNumber) {
    const std::map<QString, QString> cases = {
        {"+989123456789", "+98 912 345 6789"},
        {"+981234567", "+98 123 456 7"},
        {"+98123456", "+98 123 456"},
        {"+14155552671", "+1 415 555 2671"},
        {"+4915123456789", "+49 151 234 567 89"},
        {"+2250701020304", "+225 070 102 0304"},
        {"989123456789", "989123456789"},
        {"+999 unknown", "+999 unknown"},
    };
    for (const auto& [e164, shown] : cases)
        EXPECT_EQ(PhoneNumbers::prettyPhone(e164), shown) << e164.toStdString();
}

// The shipped table, row by row: what the helpers rely on.
TEST(PhoneNumbers, CountryTableIsWhole) {
    const auto rows = PhoneNumbers::countries();
    ASSERT_GE(rows.size(), 240u);
    EXPECT_EQ(rows[0].nameEn, u"Afghanistan");
    EXPECT_EQ(rows[1].iso, u"AX");
    EXPECT_EQ(rows[2].iso, u"AL");
    EXPECT_EQ(rows[3].iso, u"DZ");

    const PhoneCountry& iran = PhoneNumbers::iranCountry();
    EXPECT_EQ(iran.iso, u"IR");
    EXPECT_EQ(iran.dialCode, u"98");
    EXPECT_EQ(iran.minLength, 10);
    EXPECT_EQ(iran.maxLength, 10);
    EXPECT_EQ(PhoneNumbers::countryNameFa(iran), QStringLiteral("ایران"));

    QSet<QString> isos;
    std::map<QString, int> mainsOfCode;
    for (const PhoneCountry& row : rows) {
        SCOPED_TRACE(row.iso.toString().toStdString());
        EXPECT_TRUE(row.iso.size() == 2 && row.iso.toString() == row.iso.toString().toUpper());
        EXPECT_FALSE(isos.contains(row.iso.toString()));
        isos.insert(row.iso.toString());
        EXPECT_TRUE(!row.dialCode.isEmpty() && row.dialCode.size() <= 3 && row.dialCode[0] != u'0' &&
                    PhoneNumbers::asciiDigits(row.dialCode) == row.dialCode);
        EXPECT_TRUE(1 <= row.minLength && row.minLength <= row.maxLength && row.maxLength <= 17);
        EXPECT_FALSE(row.nameFa.isEmpty());
        EXPECT_FALSE(row.nameEn.isEmpty());
        mainsOfCode[row.dialCode.toString()] += row.mainOfDialCode ? 1 : 0;

        // A number of the country's shortest length goes to E.164 and back to
        // a country of the same dial code, shown with that code.
        const QString national = (row.leadingZero ? QStringLiteral("0") : QString()) +
                                 QString(row.minLength - (row.leadingZero ? 1 : 0), u'5');
        const std::optional<QString> e164 = PhoneNumbers::toE164(national, row);
        ASSERT_TRUE(e164.has_value());
        EXPECT_EQ(*e164, QStringLiteral("+") + row.dialCode.toString() + national);
        const PhoneCountry* back = PhoneNumbers::countryOfPhone(*e164);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->dialCode, row.dialCode);
        EXPECT_TRUE(PhoneNumbers::prettyPhone(*e164).startsWith(QStringLiteral("+") +
                                                                row.dialCode.toString() + u' '));
    }
    for (const auto& [code, mains] : mainsOfCode)
        EXPECT_EQ(mains, 1) << "dial code " << code.toStdString();
}

} // namespace
