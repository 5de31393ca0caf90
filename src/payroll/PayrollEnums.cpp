#include "payroll/PayrollEnums.h"

QString payrollModeName(PayrollMode mode) {
    return mode == PayrollMode::fixed ? QStringLiteral("fixed") : QStringLiteral("formula");
}

PayrollMode payrollModeFromName(const QString& name) {
    return name == QLatin1String("fixed") ? PayrollMode::fixed : PayrollMode::formula;
}

QString payrollModeLabel(PayrollMode mode) {
    return mode == PayrollMode::fixed ? QStringLiteral("مبلغ ثابت") : QStringLiteral("محاسبه کامل");
}

QString payrollModeDescription(PayrollMode mode) {
    return mode == PayrollMode::fixed ? QStringLiteral("یک مبلغ توافقی در ماه، بدون محاسبه")
                                      : QStringLiteral("حقوق پایه، مزایا، اضافه‌کاری، بیمه و مالیات");
}

QString payrollRunStatusName(PayrollRunStatus status) {
    switch (status) {
    case PayrollRunStatus::draft:
        return QStringLiteral("draft");
    case PayrollRunStatus::approved:
        return QStringLiteral("approved");
    case PayrollRunStatus::paid:
        return QStringLiteral("paid");
    }
    return QStringLiteral("draft");
}

PayrollRunStatus payrollRunStatusFromName(const QString& name) {
    if (name == QLatin1String("approved")) return PayrollRunStatus::approved;
    if (name == QLatin1String("paid")) return PayrollRunStatus::paid;
    return PayrollRunStatus::draft;
}

QString payrollRunStatusLabel(PayrollRunStatus status) {
    switch (status) {
    case PayrollRunStatus::draft:
        return QStringLiteral("پیش‌نویس");
    case PayrollRunStatus::approved:
        return QStringLiteral("تأیید شده");
    case PayrollRunStatus::paid:
        return QStringLiteral("پرداخت شده");
    }
    return QString();
}

QString payrollPaymentKindName(PayrollPaymentKind kind) {
    switch (kind) {
    case PayrollPaymentKind::salary:
        return QStringLiteral("salary");
    case PayrollPaymentKind::insurance:
        return QStringLiteral("insurance");
    case PayrollPaymentKind::tax:
        return QStringLiteral("tax");
    }
    return QString();
}

PayrollPaymentKind payrollPaymentKindFromName(const QString& name) {
    if (name == QLatin1String("insurance")) return PayrollPaymentKind::insurance;
    if (name == QLatin1String("tax")) return PayrollPaymentKind::tax;
    return PayrollPaymentKind::salary;
}

QString payrollPaymentKindLabel(PayrollPaymentKind kind) {
    switch (kind) {
    case PayrollPaymentKind::salary:
        return QStringLiteral("حقوق و مزایا");
    case PayrollPaymentKind::insurance:
        return QStringLiteral("بیمه تأمین اجتماعی");
    case PayrollPaymentKind::tax:
        return QStringLiteral("مالیات حقوق");
    }
    return QString();
}

QString payrollPaymentKindHint(PayrollPaymentKind kind) {
    switch (kind) {
    case PayrollPaymentKind::salary:
        return QStringLiteral("خالص پرداختی به کارکنان");
    case PayrollPaymentKind::insurance:
        return QStringLiteral("سهم کارمند و سهم کارفرما");
    case PayrollPaymentKind::tax:
        return QStringLiteral("مالیات کسر شده از حقوق");
    }
    return QString();
}

QString payrollPaymentKindItemTag(PayrollPaymentKind kind) {
    switch (kind) {
    case PayrollPaymentKind::salary:
        return QStringLiteral("EXI_PAYROLL_SALARY");
    case PayrollPaymentKind::insurance:
        return QStringLiteral("EXI_PAYROLL_INSURANCE");
    case PayrollPaymentKind::tax:
        return QStringLiteral("EXI_PAYROLL_TAX");
    }
    return QString();
}
