#include "auth/Permissions.h"

#include <string>

namespace {
// Labels keep their zero-width non-joiners; the two "pre" labels have a blank
// after theirs.
const QString zwnj = QString(QChar(0x200C));

std::vector<PermissionGroup> buildGroups() {
    auto s = [](const char* utf8) { return QString::fromUtf8(utf8); };
    return {
        {s("فروش"),
         {{"sell.factor", s("فاکتور فروش")},
          {"sell.return", s("برگشت از فروش")},
          {"sell.pre", s("پیش") + zwnj + s(" فروش")},
          {"sell.fast", s("فروش بی") + zwnj + s("سند")}}},
        {s("خرید"),
         {{"buy.factor", s("فاکتور خرید")},
          {"buy.return", s("برگشت از خرید")},
          {"buy.pre", s("پیش") + zwnj + s(" خرید")},
          {"buy.fast", s("خرید بی") + zwnj + s("سند")}}},
        {s("حواله، هزینه و چک"),
         {{"finance.receipt", s("دریافتی") + zwnj + s("ها")},
          {"finance.payment", s("پرداختی") + zwnj + s("ها")},
          {"finance.expense", s("هزینه") + zwnj + s("ها")},
          {"finance.checkbook", s("دفتر چک")}}},
        {s("اشخاص و خزانه"),
         {{"people.persons", s("اشخاص")},
          {"people.report", s("گزارش اشخاص")},
          {"people.banks", s("بانک") + zwnj + s("ها")},
          {"people.sandogh", s("صندوق")}}},
        {s("کالا و تولید"),
         {{"product.products", s("کالا و خدمات")},
          {"product.inventory", s("انبارداری")},
          {"product.report", s("گزارش کالا و خدمت")},
          {"product.costMethod", s("الگوی محاسبه")},
          {"product.production", s("تولید کالا")}}},
        {s("حقوق و دستمزد"), {{"payroll.manage", s("حقوق و دستمزد")}}},
        {s("گزارش مالی"),
         {{"report.profitLoss", s("سود و زیان")},
          {"report.financial", s("گزارش مالی کل")},
          {"report.ledger", s("گزارش مالی ریز")},
          {"report.tax", s("مالیات")}}},
        {s("ابزارها"),
         {{"tool.summary", s("نوار خلاصه صفحه اصلی")},
          {"tool.backup", s("پشتیبان") + zwnj + s("گیری")},
          {"tool.settings", s("تنظیمات")}}},
    };
}
} // namespace

const std::vector<PermissionGroup>& Permissions::groups() {
    static const std::vector<PermissionGroup> table = buildGroups();
    return table;
}

QStringList Permissions::allPermissionKeys() {
    QStringList keys;
    for (const PermissionGroup& group : groups())
        for (const FeaturePermission& item : group.items)
            keys << item.key;
    return keys;
}

QStringList Permissions::defaultUserKeys() {
    return {"sell.factor",     "sell.fast",       "sell.pre",       "buy.factor",      "buy.fast",
            "finance.receipt", "finance.payment", "people.persons", "product.products"};
}

bool Permissions::userCan(const std::optional<Json>& user, const QString& key, bool requireLogin) {
    if (!requireLogin) return true;
    if (!user || !user->is_object()) return false;
    // A missing "IsActive" counts as active; anything else but true does not.
    if (auto active = user->find("IsActive"); active != user->end() && *active != Json(true)) return false;
    if (auto admin = user->find("IsAdmin"); admin != user->end() && *admin == Json(true)) return true;
    auto granted = user->find("Permissions");
    if (granted == user->end() || !granted->is_array()) return false;
    const std::string wanted = key.toStdString();
    for (const Json& item : *granted)
        if (item.is_string() && item.get_ref<const std::string&>() == wanted) return true;
    return false;
}
