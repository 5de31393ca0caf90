#include "BooksGenerator.h"
#include "SeededRandom.h"

#include "core/Database.h"
#include "core/Tags.h"
#include "storage/StorageService.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace BooksGenerator {
namespace {


// A tag as Database::generateTag makes it: code, base-36 milliseconds, then
// three groups of an upper-case letter, a digit and a lower-case letter.
std::string tagOf(TagPrefix prefix, std::int64_t millis, SeededRandom& random) {
    std::string tag = tagCode(prefix).toStdString() + "_" + toBase36(millis).toStdString() + "_";
    for (int i = 0; i < 3; ++i) {
        tag += char('A' + random.below(26));
        tag += char('0' + random.below(10));
        tag += char('a' + random.below(26));
    }
    return tag;
}

// The Jalali date of a day counted from 1403/01/01 (1403 has 366 days).
std::string jalaliDate(int day) {
    int year = 1403;
    if (day >= 366) {
        day -= 366;
        year = 1404;
    }
    int month = 1;
    for (;;) {
        const int length = month <= 6 ? 31 : month <= 11 ? 30 : (year == 1403 ? 30 : 29);
        if (day < length) break;
        day -= length;
        ++month;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day + 1);
    return text;
}

const std::array<const char*, 20> kFirstNames = {
    "علی",   "محمد",  "حسین", "رضا",   "مهدی",  "زهرا",  "فاطمه", "مریم", "سارا", "نرگس",
    "امیر", "حمید", "کاوه", "پریسا", "لیلا", "بهرام", "شیرین", "نیما", "آرش", "الهام"};
const std::array<const char*, 20> kLastNames = {
    "رضایی", "احمدی", "حسینی", "کریمی", "موسوی", "محمدی", "جعفری", "نوری",   "صادقی", "رحیمی",
    "کاظمی", "قاسمی", "عباسی", "طاهری", "یزدانی", "شریفی", "اکبری", "فرهادی", "بهرامی", "توکلی"};
const std::array<const char*, 8> kStreets = {"خیابان انقلاب", "خیابان ولیعصر", "بلوار کشاورز", "خیابان آزادی",
                                             "میدان ونک",      "خیابان شریعتی", "بلوار مرداویج", "خیابان امام"};
const std::array<const char*, 6> kCities = {"تهران", "اصفهان", "شیراز", "تبریز", "مشهد", "کرج"};
const std::array<const char*, 10> kGoods = {"پیچ و مهره", "کابل برق ۲٫۵", "لامپ LED",  "رنگ ساختمانی", "سیمان",
                                            "لوله پلی‌اتیلن", "شیر آب", "کاشی سرامیکی", "چسب کاشی", "میلگرد"};
const std::array<const char*, 5> kSizes = {"کوچک", "متوسط", "بزرگ", "صنعتی", "ویژه"};
// Unit, and whether counts in it have fractions.
const std::array<std::pair<const char*, bool>, 5> kUnits = {
    {{"PCS", false}, {"KG", true}, {"M", true}, {"BOX", false}, {"PACK", false}}};
const std::array<const char*, 6> kNotes = {"تحویل در محل فروشگاه",
                                           "ارسال با باربری، کرایه به عهده خریدار",
                                           "تسویه نقدی هنگام تحویل",
                                           "چک یک‌ماهه دریافت شد",
                                           "بسته‌بندی اصلی، تحویل فوری",
                                           ""};
const std::array<const char*, 4> kRowNotes = {"", "انبار مرکزی", "با ضمانت شش‌ماهه", "رنگ سفارشی"};

constexpr std::int64_t kStartMillis = 1'711'000'000'000; // spring 1403

// Every draw is a statement of its own: the operands of one expression are
// evaluated in an order each compiler picks. The draws keep the order the
// books were first generated in (last to first within each text), so the
// books, their digests and the bench figures stay what they were.
std::string personName(SeededRandom& random) {
    const char* last = random.pick(kLastNames);
    return std::string(random.pick(kFirstNames)) + " " + last;
}

Json makePersons(SeededRandom& random) {
    Json persons = Json::array();
    for (int i = 0; i < kPersons; ++i) {
        const std::string name = personName(random);
        Json p = Json::object();
        p["Tag"] = tagOf(TagPrefix::person, kStartMillis - 86'400'000LL * (kPersons - i), random);
        p["Name"] = i % 7 == 0 ? "فروشگاه " + name : name;
        p["Type"] = i % 5 == 0 ? "supplier" : "customer";
        char phone[16];
        std::snprintf(phone, sizeof phone, "0912%07d", random.between(1'000'000, 9'999'999));
        p["Phone"] = phone;
        const int plate = random.between(1, 300);
        const char* street = random.pick(kStreets);
        p["Address"] = std::string(random.pick(kCities)) + "، " + street + "، پلاک " + std::to_string(plate);
        p["Group"] = i % 3 == 0 ? "عمده" : "خرده";
        p["Credit"] = random.between(0, 50) * 1'000'000;
        p["OpeningBalance"] = double(random.between(-500, 500)) * 10'000.5;
        p["Description"] = i % 4 == 0 ? "مشتری قدیمی، تسویه ماهانه" : "";
        p["CreateDate"] = kStartMillis - 86'400'000LL * (kPersons - i);
        persons.push_back(std::move(p));
    }
    return persons;
}

Json makeProducts(SeededRandom& random) {
    Json products = Json::array();
    for (int i = 0; i < kProducts; ++i) {
        const auto& unit = kUnits[std::size_t(i) % kUnits.size()];
        const int buyPrice = random.between(10, 5'000) * 1'000;
        Json p = Json::object();
        p["Tag"] = tagOf(TagPrefix::product, kStartMillis - 3'600'000LL * (kProducts - i), random);
        p["Name"] = std::string(kGoods[std::size_t(i) % kGoods.size()]) + " " + kSizes[std::size_t(i / 10)];
        p["Code"] = std::to_string(1000 + i);
        p["Type"] = "good";
        p["Unit"] = unit.first;
        p["TrackStock"] = true;
        p["Category"] = i % 2 == 0 ? "مصالح" : "تأسیسات";
        p["SalePrice"] = buyPrice + buyPrice / 4;
        Json price = Json::object();
        price["Currency"] = "IRT";
        price["Amount"] = unit.second ? double(buyPrice) + 0.5 : double(buyPrice); // 5.0 stays "5.0"
        price["IsDefault"] = true;
        p["PurchasePrices"] = Json::array();
        p["PurchasePrices"].push_back(std::move(price));
        p["MinStock"] = 10;
        p["Description"] = "کالای انبار مرکزی";
        p["Exchange"] = Json::array();
        products.push_back(std::move(p));
    }
    return products;
}

// --- the wide shape -------------------------------------------------------

std::string persianDigits(const std::string& text) {
    static const std::array<const char*, 10> digits = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (const char c : text) out += c >= '0' && c <= '9' ? std::string(digits[std::size_t(c - '0')]) : std::string(1, c);
    return out;
}
std::string persianDigits(int value) { return persianDigits(std::to_string(value)); }

// Characters, not bytes: what a user sees as the text's length.
int charactersOf(const std::string& text) {
    int count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Distinct phrases joined into one text of `low` to `high` characters; every
// phrase is shorter than 48 characters, so stopping at the first length past
// a target below high - 50 stays inside the range. Each list's phrases
// together are longer than `high`.
template <std::size_t N>
std::string phrasesText(SeededRandom& random, const std::array<const char*, N>& phrases, int low, int high) {
    const int target = random.between(low, high - 50);
    std::array<bool, N> used{};
    std::string text;
    while (charactersOf(text) < target) {
        std::size_t index = std::size_t(random.below(int(N)));
        while (used[index]) index = (index + 1) % N;
        used[index] = true;
        if (!text.empty()) text += random.below(3) == 0 ? ". " : "، ";
        text += phrases[index];
    }
    return text + ".";
}

const std::array<const char*, 20> kWideNotes = {"تحویل در محل فروشگاه",
                                                "ارسال با باربری، کرایه به عهده خریدار",
                                                "تسویه نقدی هنگام تحویل",
                                                "چک یک‌ماهه به تاریخ آخر ماه دریافت شد",
                                                "مابقی مبلغ تا پایان هفته واریز می‌شود",
                                                "بار در دو نوبت ارسال شود",
                                                "قبل از ارسال با آقای کریمی هماهنگ شود",
                                                "فاکتور رسمی با کد اقتصادی خریدار صادر شود",
                                                "کالا سالم و بدون عیب تحویل گرفته شد",
                                                "مرجوعی تا هفت روز با فاکتور پذیرفته می‌شود",
                                                "پرداخت با کارتخوان، رسید پیوست شد",
                                                "تخفیف ویژه مشتری قدیمی اعمال شد",
                                                "ارسال به کارگاه خریدار در شهرک صنعتی",
                                                "تحویل صبح شنبه قبل از ساعت ده",
                                                "شماره بارنامه بعداً اعلام می‌شود",
                                                "بسته‌بندی اصلی، تحویل فوری",
                                                "باقیمانده کالا با رسیدن بار جدید ارسال می‌شود",
                                                "خریدار درخواست نصب رایگان دارد",
                                                "قیمت‌ها تا پایان ماه معتبر است",
                                                "راننده هنگام تخلیه بار رسید امضا شده بگیرد"};
const std::array<const char*, 12> kWideRowNotes = {"رنگ سفارشی طبق نمونه خریدار",
                                                   "با ضمانت شش‌ماهه از تاریخ فاکتور",
                                                   "از انبار مرکزی، قفسه دوازده",
                                                   "سری ساخت جدید، تولید امسال",
                                                   "کارتن پلمب و بدون باز شدن",
                                                   "برش به اندازه درخواستی مشتری",
                                                   "جایگزین کالای مرجوعی فاکتور قبلی",
                                                   "یک عدد نمونه رایگان همراه بار",
                                                   "بسته‌بندی دوبل برای حمل شهرستان",
                                                   "شماره سریال روی برگه ضمانت ثبت شد",
                                                   "کسری از بار قبل در این ردیف آمده",
                                                   "قیمت طبق توافق تلفنی دیروز"};
const std::array<const char*, 14> kPersonNotes = {"مشتری قدیمی از سال ۱۳۹۸",
                                                  "تسویه ماهانه با چک",
                                                  "سقف اعتبار فقط با نظر مدیر افزایش یابد",
                                                  "شماره همراه دوم در پرونده ثبت شده",
                                                  "بار فقط با هماهنگی قبلی تحویل شود",
                                                  "حساب بانکی به نام خود ایشان است",
                                                  "پیمانکار ساختمانی در منطقه پنج",
                                                  "معرفی شده از طرف آقای رحیمی",
                                                  "چک برگشتی ندارد، خوش‌حساب",
                                                  "خرید عمده در فصل بهار و تابستان",
                                                  "فاکتور رسمی با کد اقتصادی می‌خواهد",
                                                  "ترجیح می‌دهد پیامک فاکتور دریافت کند",
                                                  "آدرس انبار با آدرس دفتر فرق دارد",
                                                  "تخفیف پنج درصد برای خرید نقدی"};
const std::array<const char*, 14> kProductNotes = {"ساخت داخل، دارای استاندارد ملی ایران",
                                                   "مناسب مصارف ساختمانی و صنعتی",
                                                   "وزن هر کارتن حدود دوازده کیلوگرم",
                                                   "در جای خشک و خنک نگهداری شود",
                                                   "ضمانت تعویض تا یک ماه پس از خرید",
                                                   "تأمین از پخش مرکزی تهران",
                                                   "قیمت خرید با نوسان ارز تغییر می‌کند",
                                                   "حداقل سفارش عمده ده کارتن",
                                                   "روی قفسه بالایی انبار شماره دو",
                                                   "تاریخ انقضا روی بسته درج شده",
                                                   "کالای پرفروش، موجودی کمتر از حداقل نشود",
                                                   "برای سفارش‌های بالای صد عدد تخفیف دارد",
                                                   "نمونه رنگ‌ها در ویترین فروشگاه است",
                                                   "هنگام تحویل شماره سری ساخت ثبت شود"};
// By the index of the city in kCities.
const std::array<const char*, 6> kProvinces = {"تهران", "اصفهان", "فارس", "آذربایجان شرقی", "خراسان رضوی", "البرز"};
const std::array<const char*, 8> kLandmarks = {"روبروی بانک ملت",        "نرسیده به چهارراه اول",
                                               "جنب مسجد جامع",          "بالاتر از پمپ بنزین",
                                               "پشت پاساژ آهن‌فروشان", "نبش کوچه سوم",
                                               "روبروی پارک محله",       "داخل بازارچه مصالح"};
const std::array<const char*, 8> kAlleys = {"نیلوفر", "یاس", "شقایق", "بهار", "ارغوان", "صنوبر", "لاله", "سرو"};
const std::array<const char*, 16> kWideGoods = {
    "پیچ و مهره",  "کابل برق",       "لامپ LED",    "رنگ ساختمانی", "سیمان",        "لوله پلی‌اتیلن",
    "شیر آب",       "کاشی سرامیکی", "چسب کاشی",    "میلگرد",         "پروفیل گالوانیزه", "عایق رطوبتی",
    "بتونه",        "سیم افشان",     "کلید و پریز", "شیرآلات بهداشتی"};
const std::array<const char*, 8> kBrands = {"ایران‌صنعت", "پارس", "البرز", "سپاهان",
                                            "نوین",        "آریا", "کاوه",  "توس"};
const std::array<const char*, 6> kPackings = {"بسته ده عددی", "کارتن بیست‌وچهارتایی", "شاخه شش متری",
                                              "کیسه پنجاه کیلویی", "حلقه صد متری", "جعبه فلزی"};

// An address as a shop writes it: province and city, street, a landmark,
// alley, plate, floor, unit and postal code.
std::string wideAddress(SeededRandom& random) {
    const std::size_t place = std::size_t(random.below(int(kProvinces.size())));
    const int unit = random.between(1, 24);
    const int floor = random.between(1, 6);
    const int plate = random.between(1, 300);
    const char* alley = random.pick(kAlleys);
    const char* landmark = random.pick(kLandmarks);
    const char* street = random.pick(kStreets);
    std::string text = "استان " + std::string(kProvinces[place]) + "، شهر " + kCities[place] + "، " + street +
                       "، " + landmark + "، کوچه " + alley + "، پلاک " + persianDigits(plate) + "، طبقه " +
                       persianDigits(floor) + "، واحد " + persianDigits(unit);
    if (random.below(2) == 0) text += "، " + std::string(random.pick(kLandmarks));
    std::string postal;
    for (int i = 0; i < 10; ++i) postal += char('0' + random.between(i == 0 ? 1 : 0, 9));
    return text + "، کدپستی " + persianDigits(postal);
}

Json makeWidePersons(SeededRandom& random) {
    Json persons = Json::array();
    for (int i = 0; i < kWidePersons; ++i) {
        const std::string name = personName(random);
        Json p = Json::object();
        p["Tag"] = tagOf(TagPrefix::person, kStartMillis - 86'400'000LL * (kWidePersons - i), random);
        p["Name"] = i % 7 == 0 ? "فروشگاه " + name : name;
        p["Type"] = i % 5 == 0 ? "supplier" : "customer";
        char phone[16];
        std::snprintf(phone, sizeof phone, "0912%07d", random.between(1'000'000, 9'999'999));
        p["Phone"] = phone;
        p["Address"] = wideAddress(random);
        p["Group"] = i % 3 == 0 ? "عمده" : "خرده";
        p["Credit"] = random.between(0, 50) * 1'000'000;
        p["OpeningBalance"] = double(random.between(-500, 500)) * 10'000.5;
        p["Description"] = i % 3 == 0 ? std::string() : phrasesText(random, kPersonNotes, 100, 300);
        p["CreateDate"] = kStartMillis - 86'400'000LL * (kWidePersons - i);
        persons.push_back(std::move(p));
    }
    return persons;
}

Json makeWideProducts(SeededRandom& random) {
    Json products = Json::array();
    for (int i = 0; i < kWideProducts; ++i) {
        const auto& unit = kUnits[std::size_t(i) % kUnits.size()];
        const int buyPrice = random.between(10, 5'000) * 1'000;
        Json p = Json::object();
        p["Tag"] = tagOf(TagPrefix::product, kStartMillis - 3'600'000LL * (kWideProducts - i), random);
        p["Name"] = std::string(kWideGoods[std::size_t(i) % kWideGoods.size()]) + " " +
                    kSizes[std::size_t(i / 16) % kSizes.size()] + " " + kBrands[std::size_t(i / 80) % kBrands.size()] +
                    " مدل " + persianDigits(100 + i) + "، " + kPackings[std::size_t(i / 7) % kPackings.size()];
        p["Code"] = std::to_string(1000 + i);
        p["Type"] = "good";
        p["Unit"] = unit.first;
        p["TrackStock"] = true;
        p["Category"] = i % 2 == 0 ? "مصالح" : "تأسیسات";
        p["SalePrice"] = buyPrice + buyPrice / 4;
        Json price = Json::object();
        price["Currency"] = "IRT";
        price["Amount"] = unit.second ? double(buyPrice) + 0.5 : double(buyPrice);
        price["IsDefault"] = true;
        p["PurchasePrices"] = Json::array();
        p["PurchasePrices"].push_back(std::move(price));
        p["MinStock"] = 10;
        p["Description"] = phrasesText(random, kProductNotes, 100, 300);
        p["Exchange"] = Json::array();
        products.push_back(std::move(p));
    }
    return products;
}

// A few products sell far more often than the rest: the index of a uniform
// draw squared, so the first product takes about one row in 55 and the
// long tail a few dozen rows each.
int wideProductIndex(SeededRandom& random) {
    const double u = double(random.next() >> 11) / double(1ull << 53);
    return std::min(kWideProducts - 1, int(u * u * kWideProducts));
}

} // namespace

Books make(int count, Shape shape) {
    const bool wide = shape == Shape::wide;
    const int personCount = wide ? kWidePersons : kPersons;
    SeededRandom random(0x70F1E1ull);
    Books books = wide ? Books{makeWidePersons(random), makeWideProducts(random), Json::array()}
                       : Books{makePersons(random), makeProducts(random), Json::array()};
    for (int i = 0; i < count; ++i) {
        const int day = int(std::int64_t(i) * 731 / std::max(count, 1));
        const std::string date = jalaliDate(day);
        const std::int64_t created = kStartMillis + std::int64_t(day) * 86'400'000LL + random.below(36'000'000);
        const Json& person = books.persons[std::size_t(random.below(personCount))];
        Json invoice = Json::object();
        invoice["Tag"] = tagOf(TagPrefix::sellFactor, created, random);
        invoice["ID"] = i + 1;
        invoice["Mode"] = "AccSell";
        invoice["date"] = date;
        const int minute = 10 + random.below(50);
        invoice["Time"] = std::to_string(9 + random.below(9)) + ":" + std::to_string(minute);
        invoice["CreateDate"] = created;
        invoice["PersonTag"] = person["Tag"];
        invoice["PersonName"] = person["Name"];
        invoice["MoneyUnit"] = "IRT";
        Json rows = Json::array();
        double total = 0, discounts = 0;
        for (int r = 0; r < kRowsPerInvoice; ++r) {
            const int productIndex = wide ? wideProductIndex(random) : random.below(kProducts);
            Json& product = books.products[std::size_t(productIndex)];
            const bool fractional = kUnits[std::size_t(productIndex) % kUnits.size()].second;
            const int saleBase = product["SalePrice"].get<int>();
            Json row = Json::object();
            row["Tag"] = invoice["Tag"].get<std::string>() + "_R" + std::to_string(r + 1);
            row["productTag"] = product["Tag"];
            row["Name"] = product["Name"];
            row["Unit"] = product["Unit"];
            Json quantity;
            double q = 0;
            if (fractional) {
                q = random.between(1, 80) * 0.25; // 2.0, 2.25, …
                quantity = q;
            } else {
                q = random.between(1, 40);
                quantity = int(q);
            }
            const int price = saleBase + random.between(-5, 5) * 100;
            const double discount = random.below(4) == 0 ? double(random.between(1, 20)) * 0.5 : 0.0;
            const double gross = q * price;
            const double off = gross * discount / 100;
            row["quantity"] = quantity;
            row["price"] = price;
            row["Discount"] = discount;
            row["Total Price"] = gross - off;
            if (!wide)
                row["Description"] = random.pick(kRowNotes);
            else
                row["Description"] = random.below(5) < 3 ? phrasesText(random, kWideRowNotes, 100, 250) : "";
            total += gross;
            discounts += off;
            Json movement = Json::object();
            movement["mode"] = "AccSell";
            movement["quantity"] = quantity;
            movement["FactorTag"] = invoice["Tag"];
            movement["RowTag"] = row["Tag"];
            movement["date"] = date;
            movement["price"] = price;
            product["Exchange"].push_back(std::move(movement));
            rows.push_back(std::move(row));
        }
        invoice["Rows"] = std::move(rows);
        invoice["Total Price"] = total;
        invoice["Discount"] = discounts;
        invoice["VAT"] = (total - discounts) * 0.1;
        invoice["Final Price"] = (total - discounts) * 1.1;
        invoice["Paid"] = i % 3 == 0 ? (total - discounts) * 1.1 : 0.0;
        if (!wide)
            invoice["Note"] = random.pick(kNotes);
        else
            invoice["Note"] = random.below(10) == 0 ? std::string() : phrasesText(random, kWideNotes, 120, 300);
        books.invoices.push_back(std::move(invoice));
    }
    return books;
}

QCoro::Task<void> write(QString phone, const Books& books) {
    co_await Database::databaseInit(phone);
    const WriteOutcome persons = co_await Database::personCTRL().write(QStringLiteral("PersonsList"), books.persons);
    const WriteOutcome products = co_await Database::productCTRL().write(QStringLiteral("ProductsList"), books.products);
    const WriteOutcome invoices =
        co_await Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), books.invoices);
    const std::array<const WriteOutcome*, 3> outcomes = {&persons, &products, &invoices};
    for (const WriteOutcome* outcome : outcomes)
        if (!outcome->isStored())
            throw std::runtime_error("generated books not stored: " + outcome->reason.toStdString());
    co_await StorageService::flush();
}

} // namespace BooksGenerator
