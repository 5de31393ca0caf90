// src/invoice/ holds the invoice model: InvoiceController (rows, exact totals,
// stock writes by row tag), stored records, InvoiceManager (numbers and
// reservations, server claims), money units, price suggestions, StockRepair
// (products' entries brought back to the saved invoices when the books open).
//
// Numbers and tags of new invoices and vouchers of one mode, given when an
// editor opens. Each given number is kept as a reservation in the books until
// its record is saved, released or half an hour old (an open editor renews
// it), so that a second editor of the mode does not show it. When the record
// is first saved the number is confirmed: by a claim on the shared server,
// against the saved records on local books.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/Tags.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <stdexcept>
#include <vector>

class DataController;
class BooksStore;

struct Invoice {
    QString tag;
    int number = 0;
    QDateTime createdAt;

    bool operator==(const Invoice&) const = default;

    Json toJson() const;
    // Nothing when a field is missing or the date does not parse.
    static std::optional<Invoice> fromJson(const Json& stored);
};

// The server did not confirm a number; the reservation stands and the save
// may be tried again.
class NumberClaimFailed : public std::runtime_error {
public:
    explicit NumberClaimFailed(const QString& detail);
    // What the user is told.
    static QString message();
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

class InvoiceManager {
public:
    InvoiceManager(QString mode, bool fillGaps);

    const QString& mode() const { return m_mode; }
    bool fillGaps() const { return m_fillGaps; }
    TagPrefix tagPrefix() const;
    // The reservations this manager knows, in the order it learned them.
    const std::vector<Invoice>& reservations() const { return m_reservations; }

    // Keeps the stored reservations still valid and writes the key back
    // without the saved and expired ones.
    QCoro::Task<void> load();
    QCoro::Task<Invoice> create();
    // A new number reserved under a record's own tag (a new tag when empty).
    QCoro::Task<Invoice> createUnder(QString tag);
    // The reservation, or a copy with the number the server gave (on local
    // books: the next free one when a saved record took it). Throws
    // NumberClaimFailed when the server could not be asked; the reservation
    // is kept.
    QCoro::Task<Invoice> confirm(Invoice reservation);
    // The last confirm moved the number because another computer had
    // claimed it (not a record saved on this one).
    bool movedElsewhere() const { return m_movedElsewhere; }
    // Dates a held reservation now, so that it does not lapse for other
    // editors while its own is open. False when this manager no longer holds
    // it, or its record is saved (the reservation is let go then).
    QCoro::Task<bool> renew(QString tag);
    QCoro::Task<Invoice> createConfirmed();
    std::optional<Invoice> find(const QString& tag) const;
    QCoro::Task<bool> markPersisted(QString tag);
    QCoro::Task<bool> release(QString tag);

    // Where a mode keeps its saved records and its reservations.
    struct Place {
        QString listKey;         // empty: no saved records
        QString reservationsKey; // "AccSellInvoices", ...
        QString section;         // "SellDB", ...
    };
    static Place placeOf(const QString& mode);
    // "ID"s of the saved records, 1 or more; an "ID" is read up to its first
    // "." so 12, 12.0 and "12" count alike.
    static std::optional<int> savedNumber(JsonView record);

    // The number create gives over these used numbers.
    static int nextNumber(const std::vector<int>& used, bool fillGaps);

    // How long a reservation stands.
    static constexpr qint64 lifetimeSeconds = 1800;

private:
    bool m_movedElsewhere = false;
    // The saved list (an empty list when none), kept alive by the hold.
    JsonHold savedRecords() const;
    BooksStore* store() const;
    // Saved and reserved numbers, unordered, repeats allowed.
    std::vector<int> usedNumbers() const;
    // The keys of `reservations` that saved records carry as their tag.
    std::set<std::string> savedAmong(const Json& reservations) const;
    Json storedMap() const;
    QCoro::Task<void> persist();
    bool drop(const QString& tag);
    // The reservation under another number, held and written.
    QCoro::Task<Invoice> moveTo(Invoice reservation, int number);

    QString m_mode;
    bool m_fillGaps;
    std::vector<Invoice> m_reservations;
    // Tags this manager let go; a write removes only these from the stored
    // key (with saved and expired ones), so other editors' reservations stay.
    std::set<QString> m_dropped;
    // Reservation tags already looked for in the saved list, while it is
    // the same list.
    struct Checked {
        JsonHold::Weak list; // the list the sets were made for
        bool listed = false; // a list was there (it may have gone since)
        std::set<std::string, std::less<>> saved, unsaved;
    };
    mutable Checked m_checked;
};
