// src/tax/ holds the VAT report of a period and its seasons, the VAT balance,
// payroll tax months, VAT payments recorded and reversed each in one group of
// writes with their account movement (TaxService, VatReport, VatPayment);
// refused up front in read-only books through StorageService::refusesWrites.
//
// Value added tax: the VAT report of a period and its seasons, the VAT
// balance to date, and the VAT payments paid from a bank account or cash box.
//
// The calculators are pure functions of the books' lists (VatBooks), a
// period and a converter; the overloads without them read the controllers.
// The report only adds up the tax each invoice stored when it was saved.
#pragma once

#include "container/JsonTape.h"
#include "core/JalaliDates.h"
#include "storage/WriteOutcome.h"
#include "tax/VatDocument.h"
#include "tax/VatPayment.h"
#include "tax/VatReport.h"
#include "tax/VatTotals.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class CurrencyConverter;

// The lists a VAT report reads. Views: they live no longer than the lists
// they look at, which `kept` holds when the books gave them.
struct VatBooks {
    // The six invoice lists, one per kind, in the order of allVatDocKinds.
    std::vector<std::pair<VatDocKind, JsonView>> sources;
    // "VatPayments" of "MainDB".
    JsonView payments;
    // "PayrollRuns" of "PayrollDB".
    JsonView payrollRuns;
    // The controllers' values the views above look at.
    std::vector<JsonHold> kept;
};

class TaxService {
  public:
    TaxService() = delete;

    // The report of the period (both ends inclusive).
    static VatReport computeVatReport(const VatBooks& books, const ReportPeriod& period,
                                      CurrencyConverter& converter);
    // The same over the open books, in the report currency.
    static VatReport computeVatReport(std::int64_t fromMs, std::int64_t toMs);

    // VAT balance to date in the converter's currency, over every invoice
    // and every VAT payment: positive when VAT is owed, negative a credit.
    static double vatBalance(const VatBooks& books, CurrencyConverter& converter);
    static double vatBalance(CurrencyConverter& converter);

    // First and last day of season 1 to 4 of a Jalali year.
    static std::pair<JalaliDate, JalaliDate> seasonRange(int year, int season);

    // Every invoice whose stored tax is not 0, converted; by kind in the
    // order of allVatDocKinds, then in stored order.
    static std::vector<VatDocument> allVatDocuments(const VatBooks& books, CurrencyConverter& converter);
    static std::vector<VatDocument> allVatDocuments(CurrencyConverter& converter);
    static VatTotals _sum(const std::vector<VatDocument>& documents) { return VatTotals::of(documents); }
    // The payments added up, each converted from its own currency.
    static double _paidTotal(const std::vector<VatPayment>& payments, CurrencyConverter& converter);

    // The stored payments, newest first (by atMs; equal moments keep their
    // stored order).
    static std::vector<VatPayment> vatPayments(JsonView stored);
    static std::vector<VatPayment> vatPayments();
    // One more than the largest stored "ID" (absent counts 0).
    static std::int64_t _nextVatPaymentId(JsonView stored);
    static std::int64_t _nextVatPaymentId();
    // The note of a payment's account movement.
    static QString vatMovementNote(const QString& period, const QString& note);

    // Pays VAT from the account: its outflow movement and the payment record
    // in one group of writes, the movement first. Nothing when nothing was
    // tried (the amount is not above 0, no account has the tag); else the
    // group's outcome: stored; queued inside an enclosing group; refused
    // (read-only books, or a write the books refused: then neither stays);
    // unsaved when the server kept both to send again.
    static QCoro::Task<std::optional<WriteOutcome>> postVatPayment(QString date, QString note, QString period,
                                                                   QString accountTag, double amount);
    // Reverses a payment: the record and the account movement that paid it,
    // in one group of writes (the record alone when the account is gone).
    static QCoro::Task<WriteOutcome> removeVatPayment(VatPayment payment);

    // The open books' lists.
    static std::vector<std::pair<VatDocKind, JsonHold>> _vatSources();
    static VatBooks _vatBooks();
};
