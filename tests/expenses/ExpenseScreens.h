// The account screens' books and window, with a bank account ("B1" ملت,
// 1000), a cash box ("C1" صندوق اصلی, 100) and one category ("حمل و نقل")
// holding one item ("تاکسی") for the expense pages.
#pragma once

#include "../accounts/AccountScreens.h"

#include "expenses/ExpenceCatalogue.h"
#include "widgets/AppDialogWindow.h"

#include <QLineEdit>
#include <QPushButton>

class ExpenseScreens : public AccountScreens {
  public:
    QString category;
    QString item;

    ExpenseScreens() { seed(); }
    // Also after useServer(), for the books there.
    void seed() {
        setBanks(Json::array({account("B1", "ملت", 1000)}));
        setBoxes(Json::array({account("C1", "صندوق اصلی", 100)}));
        category = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل و نقل")));
        item = await(ExpenceCatalogue::addItem(category, QStringLiteral("تاکسی")));
    }
    static const Json& expenses() { return Database::expenceCTRL().get(QStringLiteral("ExpencesList")); }
    static void setExpenses(Json list) { await(Database::expenceCTRL().write(QStringLiteral("ExpencesList"), std::move(list))); }
    static Json storedExpenses() {
        const Json* stored = Database::expenceCTRL().store()->read(QStringLiteral("ExpencesList"));
        return stored ? *stored : Json();
    }
    // The newest open dialog, or null.
    static AppDialogWindow* topDialog() {
        const QList<AppDialogWindow*> open = dialogs();
        return open.isEmpty() ? nullptr : open.back();
    }
    // Presses a button of the newest dialog, after typing into its field.
    static bool answerDialog(const char* button, const QString& typed = QString(), const char* field = "name") {
        AppDialogWindow* dialog = topDialog();
        if (!dialog) return false;
        if (!typed.isNull()) {
            auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
            if (!edit) return false;
            edit->setText(typed);
        }
        auto* press = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        if (!press) return false;
        press->click();
        QCoreApplication::processEvents();
        return true;
    }
    static Json expense(const char* tag, long long id, const char* item, double amount, const char* source,
                        const char* kind, const char* date, qint64 createdAt) {
        Json record = Json::object();
        record["Tag"] = tag;
        record["ID"] = id;
        record["CategoryTag"] = "";
        record["CategoryName"] = "";
        record["ItemTag"] = "";
        record["ItemName"] = item;
        record["Amount"] = amount;
        record["Currency"] = "IRT";
        record["SourceTag"] = source;
        record["SourceName"] = source;
        record["SourceKind"] = kind;
        record["Date"] = date;
        record["Note"] = "";
        record["CreatedAt"] = createdAt;
        record["EditDate"] = createdAt;
        return record;
    }
};
