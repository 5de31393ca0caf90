// The hub between the storage and the data controllers: opening one phone's
// books, the registry of the twelve sections, reloading the sections another
// computer changed, undoing a write refused in read-only mode, and the
// controller getters. What it needs of the window (a toast, a redraw, the
// account service's reopening) comes through hooks the upper layers install.
#pragma once

#include "core/DataController.h"
#include "core/MainController.h"
#include "storage/ServerBackends.h"

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <qcoro/qcorotask.h>
#include <vector>

class BooksStore;

namespace Database {

// The documents folder followed by "/Accounting/Database", created when missing.
QCoro::Task<QString> resolveDbPath();

// Connects the storage for the phone and opens all its sections. Every
// section is opened first and the controllers take them only when all
// opened, so a failure leaves the previous books in place, whole.
QCoro::Task<void> databaseInit(QString phone);
// Opens every section of the phone's books and then swaps them in together
// (the phone included).
QCoro::Task<void> openBooks(QString folder, QString phone);

struct SectionEntry {
    QString name;
    std::function<DataController&()> controller;
    // Reopens the section into its controller (MainDB ignores the phone).
    std::function<QCoro::Task<void>(QString folder, QString phone)> reinit;
};
// The twelve sections in their fixed order.
const std::vector<SectionEntry>& _sections();

void _onRemoteChange(const QString& section, const std::optional<RowRefs>& rows, std::optional<qint64> version);
// Reads the waiting sections, after a short wait for more (settleFirst).
QCoro::Task<void> _reloadStaleSections(bool settleFirst = true);
// The sections read again now, with those already waiting; a run under way
// reads them before it ends.
QCoro::Task<void> readNow(std::set<QString> sections);
QCoro::Task<void> _reloadSection(QString section, std::optional<RowRefs> rows = std::nullopt,
                                 std::optional<qint64> version = std::nullopt);
void _onReadOnlyChange(const QString& section, const QString& key);
void _redrawAll();

// What the window layer provides.
struct Hooks {
    // Shows a warning toast; false when there is no window to show it in.
    std::function<bool(const QString& caption, const QString& text, int durationMs)> warningToast;
    // Rebuilds every page and dialog from the controllers.
    std::function<void()> redrawAll;
    // Reopens the active phone's books (another computer replaced them).
    std::function<QCoro::Task<void>()> reloadBooks;
    // Pops the window's pages back to the first one, when there are any.
    std::function<void()> popToFirstPage;
    // Waits the given time; tests replace it to step time by hand.
    std::function<QCoro::Task<void>(int ms)> wait;
    // While books open: the section just opened, how many are open, of how
    // many. Called on the window's thread.
    std::function<void(const QString& section, int opened, int total)> openingProgress;
    // After every section of newly opened books was taken by its controller.
    std::function<QCoro::Task<void>()> booksOpened;
};
Hooks& hooks();

// A section waiting to be read again: rows absent means the whole section.
struct StaleEntry {
    std::optional<RowRefs> rows;
    std::optional<qint64> version;
};
// The waiting sections in order, including those held back until their
// unsaved writes are stored.
std::vector<std::pair<QString, StaleEntry>> pendingSections();
bool reloading();
// True while books open: from the first section read until the books-opened
// hook has run. Their sections change one after another meanwhile.
bool opening();
// The name of the read-only mode, on its banner and on every notice of it.
QString readOnlyCaption();

MainController& mainCTRL();
SellController& sellCTRL();
BuyController& buyCTRL();
PersonsController& personCTRL();
ProductsController& productCTRL();
TransfersController& transferCTRL();
ProductionController& productionCTRL();
ExpencesController& expenceCTRL();
BanksController& bankCTRL();
SandoghController& sandoghCTRL();
UsersController& usersCTRL();
PayrollController& payrollCTRL();

// Registers the twelve section controllers in their order.
void registerDataControllers();
// Forgets the reload state and the installed callbacks; for tests.
void resetForTests();

} // namespace Database

namespace Database {
// The controllers' side of the mode and product helpers.

// The list of invoices of a mode without accounting effect, as its controller
// holds it; an empty list for any other mode.
JsonHold factorsListFor(const QString& mode);
// The store of the section that holds them; nullptr while no books are open.
BooksStore* factorsDbFor(const QString& mode);
// A copy of the first product with the tag; nothing for the empty tag.
std::optional<Json> productByTag(const QString& tag);
// One production component per product of the products list.
Json productionComponentsFromProducts();
} // namespace Database
