// What the product page tests share: books in a temporary folder with the
// program's controllers, a window holding the page stack, and a few records.
#pragma once

#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "platform/Folders.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/TestPhone.h"
#include "widgets/AppFonts.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <memory>

namespace ProductsUi {


inline Json product(const char* tag, long long id, const char* name, Json extra = Json::object()) {
    Json p = Json::object();
    p["Tag"] = tag;
    p["ID"] = id;
    p["Type"] = "product";
    p["Name"] = name;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

inline const Json& products() {
    return Database::productCTRL().get(QStringLiteral("ProductsList"));
}
inline std::optional<Json> stored(const QString& tag) {
    return Database::productByTagIn(products(), tag);
}
inline void setProducts(Json list) {
    await(Database::productCTRL().write(QStringLiteral("ProductsList"), std::move(list)));
}
inline void setCategories(Json map) {
    await(Database::productCTRL().write(QStringLiteral("ProductCategories"), std::move(map)));
}
inline QString toastCaption() {
    return GlassToast::current() ? GlassToast::current()->caption() : QString();
}
inline QString toastText() {
    return GlassToast::current() ? GlassToast::current()->message() : QString();
}

// Open books and a window with the page stack, for one test.
struct Run {
    QTemporaryDir tmp;
    std::unique_ptr<FixedFolders> folders;
    QWidget* window = nullptr;
    Navigator* nav = nullptr;

    explicit Run(bool openBooks = true) {
        folders = std::make_unique<FixedFolders>(tmp.path());
        Folders::install(folders.get());
        BooksRun::registerControllers();
        if (openBooks) await(Database::databaseInit(kPhone));
        window = new QWidget;
        window->setLayoutDirection(Qt::RightToLeft);
        nav = new Navigator;
        auto* frame = new QVBoxLayout(window);
        frame->setSizeConstraint(QLayout::SetNoConstraint);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(new EscapeToBack(nav));
        nav->push(new QWidget);
    }
    void show(int width = 1100, int height = 800) {
        window->resize(width, height);
        window->show();
        if (!QTest::qWaitForWindowActive(window)) qWarning("the window did not become active");
    }
    ~Run() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        delete window;
        BooksRun::forget();
        Folders::install(nullptr);
    }
};

} // namespace ProductsUi
