// The business settings of the open books (section "MainDB") and three values
// that are not stored: the open phone, the language and the text font. Each
// setting is read with a fixed rule; a value of the wrong kind falls back to
// its default with a log line rather than keeping the books closed.
#pragma once

#include "core/BooksShape.h"
#include "core/DataController.h"

#include <functional>

class MainController final : public DataController {
    Q_OBJECT
public:
    MainController();

    // The phone number older versions kept every set of books under; the
    // value of phone() until books are opened.
    static QString placeholderPhone() { return QStringLiteral("+989000000000"); }
    // The settings it reads from the books, each with the kind it reads.
    static std::vector<std::pair<QString, BooksShape::Reads>> settingShapes();

    const QString& phone() const { return m_phone; }
    void setPhone(const QString& phone);
    const QString& language() const { return m_language; }
    const QString& fontFamily() const { return m_fontFamily; }

    QString logoPath() const { return text("logoPath"); }
    bool darkMode() const { return flag("darkMode"); }
    QString accountHolderName() const { return text("accountHolderName"); }
    // Text to text; the whole stored map, never merged with the defaults.
    const Json& jobSpec() const { return setting("jobSpec"); }
    bool allowNegativeStock() const { return flag("allowNegativeStock"); }
    QString homeSummaryMode() const { return text("homeSummaryMode"); }
    // Milliseconds since the epoch; 0 when never.
    qint64 lastBackupAt() const { return setting("lastBackupAt").get<qint64>(); }
    QString homeDirection() const { return text("homeDirection"); }
    QString costMethodView() const { return text("costMethodView"); }
    QString productionView() const { return text("productionView"); }
    QString accountsView() const { return text("accountsView"); }
    QString personsCardSize() const { return text("personsCardSize"); }
    QString productsCardSize() const { return text("productsCardSize"); }
    double vatRate() const { return setting("vatRate").get<double>(); }
    bool vatOnByDefault() const { return flag("vatOnByDefault"); }
    const Json& VatPayments() const { return setting("VatPayments"); }

    // Each sets the field, then writes it when the books are open.
    QCoro::Task<WriteOutcome> setDarkMode(bool dark);
    QCoro::Task<WriteOutcome> setHomeDirection(QString value);
    QCoro::Task<WriteOutcome> setHomeSummaryMode(QString value);
    QCoro::Task<WriteOutcome> setVatRate(double percent);
    QCoro::Task<WriteOutcome> setVatOnByDefault(bool on);
    QCoro::Task<WriteOutcome> setAccountsView(QString value);
    QCoro::Task<WriteOutcome> setAccountHolderName(QString name);
    QCoro::Task<WriteOutcome> setProductsCardSize(QString value);
    QCoro::Task<WriteOutcome> setPersonsCardSize(QString value);
    QCoro::Task<WriteOutcome> setCostMethodView(QString value);
    QCoro::Task<WriteOutcome> setProductionView(QString value);
    // For the keys their owners write directly ("logoPath", "jobSpec",
    // "allowNegativeStock", "lastBackupAt", "VatPayments"): the field is
    // read again from the written value by the same rule as at opening.
    QCoro::Task<WriteOutcome> writeSetting(QString key, Json value);
    // Changes a setting in memory only, by the same rule: what a page shows
    // while it is edited, before (or without) being saved.
    void setInMemory(const QString& key, Json value) { readSetting(key, &value); }

    // Opens "MainDB" of phone() and reads every setting.
    QCoro::Task<void> reloadMain(QString folder);
    // Opens every section of phone()'s books; see Database::openBooks.
    using DataController::initDatabase;
    QCoro::Task<void> initDatabase(QString folder);
    void adopt(BooksStore* store) override;

    // Switches the program's theme; installed by the window layer.
    static inline std::function<void(bool dark)> onThemeMode;
    // Shows the theme the open books keep (after opening them).
    void applyThemeMode() const;

private:
    const Json& setting(const char* key) const;
    QString text(const char* key) const;
    bool flag(const char* key) const;
    void readSetting(const QString& key, const Json* stored);
    void setSetting(const QString& key, Json value);
    QCoro::Task<WriteOutcome> save(QString key, Json value);

    QString m_phone = placeholderPhone();
    QString m_language = QStringLiteral("Persian");
    QString m_fontFamily = QStringLiteral("IRANSansXLightFaNum");
    std::map<QString, Json> m_settings;
};
