#include "auth/ui/ServerDialogSeams.h"

#include "platform/DevLog.h"

BooksPasswordDialog::Asker& BooksPasswordDialog::implementation() {
    static Asker asker;
    return asker;
}

QCoro::Task<std::optional<BooksPasswordEntry>>
BooksPasswordDialog::askBooksPassword(QWidget* context, QString actionLabel, QString title,
                                      BooksPasswordOptions options) {
    if (!implementation()) {
        DevLog::write(QStringLiteral("No books password dialog is installed"));
        co_return std::nullopt;
    }
    Asker asker = implementation();
    std::optional<BooksPasswordEntry> entry = co_await asker(context, actionLabel, title, options);
    co_return entry;
}

StoragePage::Shower& StoragePage::implementation() {
    static Shower shower;
    return shower;
}

QCoro::Task<void> StoragePage::showConnectionSettings(QWidget* context) {
    if (!implementation()) {
        DevLog::write(QStringLiteral("No connection dialog is installed"));
        co_return;
    }
    Shower shower = implementation();
    co_await shower(context);
}
