#include "core/Translations.h"

namespace {
struct Row {
    const char* key;
    const char* persian;
};

const Row rows[] = {
    {"_defaultMessage", "شما می‌توانید با کلیک روی نام واحد و نام ارزها، واحد و قیمت پیش‌فرض را تنظیم کنید"},
    {"Default Unit and Price", "واحد و قیمت پیش‌فرض"},
    {"Submit", "ثبت"},
    {"Price", "قیمت"},
    {"Currency", "واحد پولی"},
    {"Production Cost", "محاسبه قیمت تمام شده"},
    {"PCS", "تعداد"},
    {"Cubic Centimeter", "سانتی‌متر مکعب"},
    {"Square Centimeter", "سانتی‌متر مربع"},
    {"Meter", "متر"},
    {"Centimeter", "سانتی‌متر"},
    {"Square Meter", "متر مربع"},
    {"Cubic Meter", "متر مکعب"},
    {"Delete", "حذف"},
    {"Length", "طول"},
    {"Width", "عرض"},
    {"Height", "ارتفاع"},
    {"Calculate", "محاسبه"},
    {"New Calculation", "محاسبه جدید"},
    {"New Calculation Name", "نام محاسبه جدید"},
    {"Edit Name", "ویرایش نام"},
    {"Edit Currency", "ویرایش واحد پولی"},
    {"Save", "ذخیره"},
    {"Edit", "ویرایش"},
    {"Select Component", "انتخاب قطعه/خدمات"},
    {"SubGroup Name", "نام زیردسته"},
    {"Select Group", "انتخاب گروه"},
    {"Add Component", "افزودن قطعه/خدمات"},
    {"Component Name", " نام قطعه/خدمات"},
    {"Component", "قطعه/خدمات"},
    {"IRT", "تومان ایران"},
    {"IRR", "ریال ایران"},
    {"USD", "دلار آمریکا"},
    {"FeeLess", "بدون واحد"},
    {"SignLess", "بدون علامت"},
    {"UnitLess", "بدون واحد"},
    {"Hours", "ساعتی"},
    {"Setting", "تنظیمات"},
    {"Units", "واحدها"},
    {"Unit", " واحد"},
    {"Branch", "شاخه"},
    {"Group", "گروه"},
    {"Add Group", "افزودن گروه"},
    {"Components List", "لیست قطعات/خدمات"},
    {"Kilogram", "کیلوگرم"},
    {"Gram", "گرم"},
    {"Milimeter", "میلی‌متر"},
    {"Inch", "اینچ"},
    {"Square Milimeter", "میلی‌متر مربع"},
    {"Square Inch", "اینچ مربع"},
    {"Cubic Milimeter", "میلی‌متر مکعب"},
    {"Cubic Inch", "اینچ مکعب"},
    {"Piece", "تعداد"},
    {"Liter", "لیتر"},
    {"Milliliter", "میلی‌لیتر"},
    {"Hour", "ساعت"},
    {"Day", "روز"},
    {"Delete Group", "حذف گروه"},
    {"Cancel", "لغو"},
    {"Are you sure you want to delete", "آیا از حذف این مورد مطمئن هستید"},
    {"Do you Want to Save?", "آیا تغییرات ذخیره شوند؟"},
    {"Delete Component", "حذف قطعه/خدمات"},
    {"Yes", "بله"},
    {"NO", "خیر"},
    {"Total Price", "مبلغ کل"},
    {"Final Price", "مبلغ خالص"},
    {"Index", "ردیف"},
    {"Product", "کالا"},
    {"Quantity", "تعداد"},
    {"Add Item", "افزودن کالا"},
    {"Discount", "تخفیف"},
    {"Pcs", "عدد"},
    {"Add Receive Method", "نحوه دریافت"},
    {"Toman", "تومان"},
    {"Rial", "ریال"},
    {"Percent", "درصد"},
};

// The English texts are the keys themselves, but for these.
const char* englishOverride(const QString& key) {
    if (key == QLatin1String("_defaultMessage"))
        return "You could set default unit and price by clicking on the unit name and currencies names respectively";
    if (key == QLatin1String("IRT")) return "Iran Toman";
    if (key == QLatin1String("IRR")) return "Iran Rial";
    if (key == QLatin1String("USD")) return "US Dollar";
    return nullptr;
}

std::vector<std::pair<QString, TheTranslations::Table>> build() {
    TheTranslations::Table english;
    TheTranslations::Table persian;
    for (const Row& row : rows) {
        const QString key = QString::fromUtf8(row.key);
        const char* en = englishOverride(key);
        english.emplace_back(key, en ? QString::fromUtf8(en) : key);
        persian.emplace_back(key, QString::fromUtf8(row.persian));
    }
    return {{QStringLiteral("en_US"), english}, {QStringLiteral("persian_US"), persian}};
}
} // namespace

const std::vector<std::pair<QString, TheTranslations::Table>>& TheTranslations::keys() {
    static const auto table = build();
    return table;
}

QString TheTranslations::translate(const QString& key, const QString& localeKey) {
    for (const auto& [locale, table] : keys()) {
        if (locale != localeKey) continue;
        for (const auto& [k, text] : table)
            if (k == key) return text;
    }
    return key;
}
