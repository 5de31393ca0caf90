#include "core/MainController.h"

#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "core/ControllerRegistry.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"

#include <cmath>

namespace {

enum class Rule { text, anyText, flag, textMap, integer, real, list };

struct Setting {
    const char* key;
    Rule rule;
    Json fallback;
};

Json defaultJobSpec() {
    Json spec = Json::object();
    spec["Title"] = "عنوان فروشگاه";
    spec["Description"] = "توضیحات شغل شما";
    spec["Address"] = "آدرس شما";
    spec["Phones"] = "شماره تلفن ";
    spec["Mobiles"] = "شماره همراه";
    spec["Manager"] = "نام مدیر";
    return spec;
}

// In the order they are read at opening.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = {
        {"logoPath", Rule::text, ""},
        {"jobSpec", Rule::textMap, defaultJobSpec()},
        {"accountHolderName", Rule::anyText, ""},
        {"allowNegativeStock", Rule::flag, false},
        {"homeSummaryMode", Rule::text, "live"},
        {"homeDirection", Rule::text, "rtl"},
        {"lastBackupAt", Rule::integer, 0},
        {"darkMode", Rule::flag, false},
        {"costMethodView", Rule::text, "list"},
        {"productionView", Rule::text, "list"},
        {"accountsView", Rule::text, "grid"},
        {"personsCardSize", Rule::text, "compact"},
        {"productsCardSize", Rule::text, "compact"},
        {"vatRate", Rule::real, 10.0},
        {"vatOnByDefault", Rule::flag, false},
        {"VatPayments", Rule::list, Json::array()},
    };
    return all;
}

const Setting* find(const QString& key) {
    for (const Setting& s : settings())
        if (key == QLatin1String(s.key)) return &s;
    return nullptr;
}

// The value by the setting's rule, or nullopt when the stored kind does not fit.
std::optional<Json> read(Rule rule, const Json& stored) {
    switch (rule) {
    case Rule::text:
        if (stored.is_string()) return stored;
        break;
    case Rule::anyText:
        return Json(JsonFields::asText(stored).toStdString());
    case Rule::flag:
        if (stored.is_boolean()) return stored;
        break;
    case Rule::textMap:
        if (stored.is_object()) {
            Json map = Json::object();
            for (const auto& [k, v] : stored.items()) map[k] = JsonFields::asText(v).toStdString();
            return map;
        }
        break;
    case Rule::integer:
        if (stored.is_number()) {
            const double value = std::trunc(stored.get<double>());
            if (std::isfinite(value) && std::fabs(value) < 9.0e15) return Json(static_cast<qint64>(value));
        }
        break;
    case Rule::real:
        if (stored.is_number()) return Json(stored.get<double>());
        break;
    case Rule::list:
        if (stored.is_array()) return stored;
        break;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::pair<QString, BooksShape::Reads>> MainController::settingShapes() {
    std::vector<std::pair<QString, BooksShape::Reads>> out;
    for (const Setting& s : settings()) {
        BooksShape::Reads reads = BooksShape::Reads::anything;
        switch (s.rule) {
        case Rule::text:
            reads = BooksShape::Reads::text;
            break;
        case Rule::anyText:
            reads = BooksShape::Reads::anything;
            break;
        case Rule::flag:
            reads = BooksShape::Reads::flag;
            break;
        case Rule::textMap:
            reads = BooksShape::Reads::map;
            break;
        case Rule::integer:
        case Rule::real:
            reads = BooksShape::Reads::number;
            break;
        case Rule::list:
            reads = BooksShape::Reads::list;
            break;
        }
        out.emplace_back(QString::fromLatin1(s.key), reads);
    }
    return out;
}

MainController::MainController() : DataController(QStringLiteral("MainDB"), {}) {
    for (const Setting& s : settings()) m_settings[QString::fromLatin1(s.key)] = s.fallback;
}

void MainController::setPhone(const QString& phone) {
    if (m_phone == phone) return;
    m_phone = phone;
    Q_EMIT changed(QStringLiteral("phone"));
}

const Json& MainController::setting(const char* key) const { return m_settings.at(QString::fromLatin1(key)); }

QString MainController::text(const char* key) const { return JsonFields::asText(setting(key)); }

bool MainController::flag(const char* key) const {
    const Json& value = setting(key);
    return value.is_boolean() && value.get<bool>();
}

void MainController::setSetting(const QString& key, Json value) {
    Json& slot = m_settings[key];
    if (slot == value) return;
    slot = std::move(value);
    Q_EMIT changed(key);
}

void MainController::readSetting(const QString& key, const Json* stored) {
    const Setting* s = find(key);
    if (!s) return;
    if (!stored || stored->is_null()) {
        setSetting(key, s->fallback);
        return;
    }
    if (std::optional<Json> value = read(s->rule, *stored)) {
        setSetting(key, std::move(*value));
        return;
    }
    // A value of another kind must not keep the books from opening.
    Database::logWarning(QStringLiteral("MainDB/") + key + QStringLiteral(" holds ") +
                         QString::fromStdString(stored->type_name()) + QStringLiteral("; its default is used"));
    setSetting(key, s->fallback);
}

void MainController::adopt(BooksStore* store) {
    takeStore(store);
    for (const Setting& s : settings()) readSetting(QString::fromLatin1(s.key), store->read(QString::fromLatin1(s.key)));
    if (auto* rates = ControllerRegistry::find<ExchangeRateController>()) rates->load();
}

QCoro::Task<WriteOutcome> MainController::save(QString key, Json value) {
    QPointer<BooksStore> open = store();
    if (!open) co_return WriteOutcome::refused(WriteOutcome::notOpenText());
    WriteOutcome outcome = co_await open->write(key, std::move(value));
    co_return outcome;
}

void MainController::applyThemeMode() const {
    if (onThemeMode) onThemeMode(darkMode());
}

QCoro::Task<WriteOutcome> MainController::setDarkMode(bool dark) {
    setSetting(QStringLiteral("darkMode"), dark);
    if (onThemeMode) onThemeMode(dark);
    WriteOutcome outcome = co_await save(QStringLiteral("darkMode"), dark);
    co_return outcome;
}

#define TOVINEL_TEXT_SETTER(Name, Key)                                                                   \
    QCoro::Task<WriteOutcome> MainController::Name(QString value) {                                      \
        setSetting(QStringLiteral(Key), Json(value.toStdString()));                                      \
        WriteOutcome outcome = co_await save(QStringLiteral(Key), Json(value.toStdString()));            \
        co_return outcome;                                                                               \
    }

TOVINEL_TEXT_SETTER(setHomeDirection, "homeDirection")
TOVINEL_TEXT_SETTER(setHomeSummaryMode, "homeSummaryMode")
TOVINEL_TEXT_SETTER(setAccountsView, "accountsView")
TOVINEL_TEXT_SETTER(setProductsCardSize, "productsCardSize")
TOVINEL_TEXT_SETTER(setPersonsCardSize, "personsCardSize")
TOVINEL_TEXT_SETTER(setCostMethodView, "costMethodView")
TOVINEL_TEXT_SETTER(setProductionView, "productionView")

#undef TOVINEL_TEXT_SETTER

QCoro::Task<WriteOutcome> MainController::setVatRate(double percent) {
    setSetting(QStringLiteral("vatRate"), percent);
    WriteOutcome outcome = co_await save(QStringLiteral("vatRate"), Json(percent));
    co_return outcome;
}

QCoro::Task<WriteOutcome> MainController::setVatOnByDefault(bool on) {
    setSetting(QStringLiteral("vatOnByDefault"), on);
    WriteOutcome outcome = co_await save(QStringLiteral("vatOnByDefault"), Json(on));
    co_return outcome;
}

QCoro::Task<WriteOutcome> MainController::setAccountHolderName(QString name) {
    const std::string trimmed = name.trimmed().toStdString();
    setSetting(QStringLiteral("accountHolderName"), trimmed);
    WriteOutcome outcome = co_await save(QStringLiteral("accountHolderName"), Json(trimmed));
    co_return outcome;
}

QCoro::Task<WriteOutcome> MainController::writeSetting(QString key, Json value) {
    readSetting(key, &value);
    WriteOutcome outcome = co_await save(key, std::move(value));
    co_return outcome;
}

QCoro::Task<void> MainController::reloadMain(QString folder) {
    co_await reopenSection(folder, m_phone, true);
}

QCoro::Task<void> MainController::initDatabase(QString folder) { co_await Database::openBooks(folder, m_phone); }

#include "moc_MainController.cpp"
