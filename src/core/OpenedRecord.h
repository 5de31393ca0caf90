// The stored record a form or editor opened. At save it tells whether the
// live record (another computer's save arrives through the books' reload)
// still matches; when it changed or vanished the save asks instead of
// writing over it.
#pragma once

#include "container/Json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

// The keys a form writes, each with its Persian name, in the form's order.
using FieldNames = std::vector<std::pair<std::string, QString>>;

class OpenedRecord {
  public:
    enum class Found { same, changed, gone };
    enum class Answer { cancel, takeTheirs, keepMine };
    struct Question {
        Found found = Found::same;
        // Changed: the form's fields another computer changed, which keeping
        // mine writes over.
        QStringList overwritten;
    };
    using Ask = std::function<QCoro::Task<Answer>(Question)>;
    // What the save does next.
    enum class Step { write, writeAsNew, takeTheirs, drop, cancel };

    OpenedRecord() = default;
    explicit OpenedRecord(std::optional<Json> stored) : m_stored(std::move(stored)) {}

    const std::optional<Json>& stored() const { return m_stored; }
    // After a save the form holds what it stored, so saving again asks only
    // when it changed again.
    void remember(std::optional<Json> stored) { m_stored = std::move(stored); }

    // Only the form's own keys count: keys it does not write (stock, balance,
    // movements) are kept by the merge, not overwritten.
    Found compare(const std::optional<Json>& live, const FieldNames& names) const;
    QStringList changedFields(const Json& live, const FieldNames& names) const;
    Question question(const std::optional<Json>& live, const FieldNames& names) const;
    // Same: write; otherwise the answer decides. A form not editing a stored
    // record always writes.
    QCoro::Task<Step> settle(std::optional<Json> live, FieldNames names, Ask ask) const;
    // The save's turn at the record: true when it writes (over the live one
    // or as new); otherwise false, after `dropped` ran when the answer gave
    // the form's changes up (a cancelled save keeps them).
    QCoro::Task<bool> settleSave(std::optional<Json> live, FieldNames names, Ask ask,
                                 std::function<void()> dropped) const;

    // The dialog's texts.
    static QString title(Found found);
    static QString message(const Question& question);
    static QString takeTheirsLabel();
    static QString keepMineLabel();

    // Order of object members aside (the server keeps its own), equal values.
    static bool sameValue(const Json& a, const Json& b);

  private:
    std::optional<Json> m_stored;
};
