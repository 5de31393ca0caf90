// The program's own Persian texts, read from every string literal under src/,
// keep the half-space (zero-width non-joiner) where Persian spelling needs
// one: a prefix «می»/«نمی» is neither spaced from nor joined to its verb,
// «بی» is not spaced from its word nor «به» from «روز», and the suffixes
// «ها», «تر», «ی» and «کاری» after «ه», «سازی» and «پذیر» are neither
// joined to a letter that connects nor spaced from their word.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// Letters that join the letter after them; after the others (ا د ذ ر ز ژ و)
// a suffix may be written straight on.
const QString kJoining = QStringLiteral("بپتثجچحخسشصضطظعغفقکگلمنهیئ");

struct Rule {
    const char* name;
    QRegularExpression pattern;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all = [] {
        const QString j = QLatin1Char('[') + kJoining + QLatin1Char(']');
        const QString notLetter = QStringLiteral("(?![\\p{L}\\x{200C}])");
        const QString wordStart = QStringLiteral("(?<![\\p{L}\\x{200C}])");
        return std::vector<Rule>{
            {"«می» spaced from its verb", QRegularExpression(wordStart + QStringLiteral("ن?می (?=\\p{Arabic})"))},
            {"«می» joined to its verb", QRegularExpression(wordStart + QStringLiteral("ن?می\\p{Arabic}+") + notLetter)},
            {"«بی» spaced from its word", QRegularExpression(wordStart + QStringLiteral("بی (?=\\p{Arabic})"))},
            {"«به‌روز» joined or spaced", QRegularExpression(wordStart + QStringLiteral("به ?روز\\p{Arabic}*"))},
            {"«ها» joined",
             QRegularExpression(QStringLiteral("\\p{Arabic}*") + j + QStringLiteral("ها(ی|یی|یم|یت|یش|یمان|یتان|یشان)?") + notLetter)},
            {"«تر» joined", QRegularExpression(QStringLiteral("\\p{Arabic}*") + j + QStringLiteral("تر(ین|ی)?") + notLetter)},
            {"«ی» joined to «ه»", QRegularExpression(wordStart + QStringLiteral("\\p{Arabic}+هی") + notLetter)},
            {"«سازی» joined or spaced", QRegularExpression(QStringLiteral("\\p{Arabic}*(") + j + QStringLiteral("|\\p{Arabic} )سازی"))},
            {"«کاری» joined to «ه»", QRegularExpression(QStringLiteral("\\p{Arabic}*هکاری"))},
            {"«پذیر» joined or spaced",
             QRegularExpression(QStringLiteral("\\p{Arabic}*(") + j + QStringLiteral("|\\p{Arabic} )پذیر(ی|ند)?") + notLetter)},
        };
    }();
    return all;
}

// Words the rules would take for a suffix: their «ها» or «هی» is part of
// the word itself.
const QSet<QString>& ownWords() {
    static const QSet<QString> words = {
        QStringLiteral("تنها"),  QStringLiteral("بها"),    QStringLiteral("بهای"),   QStringLiteral("ماهی"),
        QStringLiteral("آگاهی"), QStringLiteral("گواهی"),  QStringLiteral("راهی"),   QStringLiteral("کوتاهی"),
        QStringLiteral("همراهی"), QStringLiteral("گاهی"),  QStringLiteral("دستگاهی"), QStringLiteral("اشتباهی"),
        QStringLiteral("نهایی"),  QStringLiteral("تنهایی"), QStringLiteral("منهای"),  QStringLiteral("بدهی"),
        QStringLiteral("تهی"),    QStringLiteral("گروهی"),  QStringLiteral("فروشگاهی"), QStringLiteral("بسازی"),
        QStringLiteral("بدهکاری"),
        // Words that start with «می» of their own, and names.
        QStringLiteral("میان"), QStringLiteral("میانه"), QStringLiteral("میانگین"), QStringLiteral("میانبر"),
        QStringLiteral("میزان"), QStringLiteral("میز"), QStringLiteral("میلیون"), QStringLiteral("میلیارد"),
        QStringLiteral("میلی"), QStringLiteral("میکرونزی"), QStringLiteral("میانمار"), QStringLiteral("میکلن"),
        // Words that end in «تر» of their own, and the comparatives written as one word.
        QStringLiteral("دفتر"), QStringLiteral("دفتری"), QStringLiteral("متر"), QStringLiteral("لیتر"),
        QStringLiteral("فیلتر"), QStringLiteral("بیشتر"), QStringLiteral("کمتر"), QStringLiteral("بهتر"),
        QStringLiteral("بیشترین"), QStringLiteral("کمترین"), QStringLiteral("بهترین"),
        // A unit's name as books store it (recipes name their units so):
        // another spelling would no longer match the stored one.
        QStringLiteral("سانتیمتر"),
    };
    return words;
}

QStringList literalsOf(const QString& source) {
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression arabic(QStringLiteral("\\p{Arabic}"));
    QStringList out;
    for (auto it = literal.globalMatch(source); it.hasNext();) {
        const QString text = it.next().captured(1);
        if (text.contains(arabic)) out << text;
    }
    return out;
}

// What the rules find in one text, as "rule: word".
QStringList faultsIn(const QString& text) {
    QStringList out;
    for (const Rule& rule : rules())
        for (auto it = rule.pattern.globalMatch(text); it.hasNext();) {
            const QString found = it.next().captured(0).trimmed();
            if (ownWords().contains(found)) continue;
            out << QString::fromUtf8(rule.name) + QStringLiteral(": «") + found + QStringLiteral("»");
        }
    return out;
}

} // namespace

TEST(ProgramTextsTest, TheRulesTellMissingHalfSpacesFromRightSpellings) {
    const std::pair<const char*, bool> cases[] = {
        {"دفتر حساب جداگانهی خودش", true},   {"دفتر حساب جداگانه‌ی خودش", false},
        {"فعالسازی دریافت", true},           {"فعال‌سازی دریافت", false},
        {"ذخیره سازی", true},                {"بازسازی", false},
        {"اضافهکاری", true},                 {"اضافه‌کاری", false},
        {"این کار برگشتپذیر نیست", true},    {"برگشت پذیر", true},
        {"برگشت‌پذیر", false},               {"پذیرفته نمی‌شود", false},
        {"به آنها می‌دهید", true},           {"به آن‌ها می‌دهید", false},
        {"فاکتورها", false},                 {"چکها", true},
        {"ذخیره می شود", true},              {"ذخیره نمی شود", true},
        {"ذخیره می‌شود", false},             {"تنها یک بار", false},
        {"گواهی سرور", false},               {"بهای تمام‌شده", false},
        {"توینل کار میکند", true},           {"توینل کار می‌کند", false},
        {"نسخه‌ی تازهتر", true},             {"نسخه‌ی تازه‌تر", false},
        {"توینل را بهروز کنید", true},       {"بررسی به روز رسانی", true},
        {"بررسی به‌روزرسانی", false},        {"بی نرخ", true},
        {"بی‌نرخ", false},                   {"میانگین بهای هر واحد", false},
        {"دفتر بیشتر", false},               {"پرداختهایشان", true},
        {"به روش", false},                   {"بیست", false},
    };
    for (const auto& [text, fault] : cases)
        EXPECT_EQ(!faultsIn(QString::fromUtf8(text)).isEmpty(), fault) << text;
}

TEST(ProgramTextsTest, EveryPersianTextKeepsItsHalfSpaces) {
    QStringList faults;
    int files = 0;
    QDirIterator it(QStringLiteral(TOVINEL_SOURCE_TREE), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        for (const QString& text : literalsOf(source))
            for (const QString& fault : faultsIn(text))
                faults << file.fileName().mid(int(qstrlen(TOVINEL_SOURCE_TREE)) + 1) + QStringLiteral(": ") + fault;
    }
    EXPECT_GT(files, 500);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts without their half-space:\n"
                                  << faults.join(u'\n').toStdString();
}
