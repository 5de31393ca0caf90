// The dialog that records a deposit, a withdrawal or a transfer between two
// accounts (banks and cash boxes alike). It stores its result through the
// posting interface; a cash box that would go below zero is asked about first.
#pragma once

#include "accounts/AccountConfig.h"
#include "container/Json.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class AccountPicker;
class JalaliDateField;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class TextBlock;
class QVBoxLayout;

class AccountMovementDialog final : public QWidget {
    Q_OBJECT
  public:
    AccountMovementDialog(AccountConfig config, const QString& kind, const QString& accountTag,
                          QWidget* parent = nullptr);

    // "deposit" for anything but the three kinds.
    static QString normalKind(const QString& kind);
    // Today as "yyyy/mm/dd" in the Jalali calendar.
    static QString jalaliNow();
    static QString titleOf(const QString& kind);

    const QString& kind() const { return m_kind; }
    const QString& accountTag() const { return m_accountTag; }
    const QString& destinationTag() const { return m_destinationTag; }
    double amount() const;
    // The message under the preview, or empty when none shows.
    QString shownError() const;
    bool isBusy() const { return m_busy; }

    void setKind(const QString& kind);
    void swap();
    QCoro::Task<void> submit();

    AccountPicker* sourcePicker() const { return m_source; }
    AccountPicker* destinationPicker() const { return m_destination; }
    QLineEdit* amountField() const { return m_amount; }
    QLineEdit* noteField() const { return m_note; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QAbstractButton* swapButton() const { return m_swap; }
    QPushButton* kindButton(const QString& kind) const;

  private:
    void redraw();
    void rebuildPreview(const std::optional<Json>& source, const std::optional<Json>& destination);
    QColor kindTone() const;
    QColor kindFill() const;
    QString currency(const std::optional<Json>& source, const std::optional<Json>& destination) const;

    AccountConfig m_config;
    QString m_kind;
    QString m_accountTag;
    QString m_destinationTag;
    QString m_date;
    bool m_submitted = false;
    bool m_busy = false;

    QPushButton* m_kinds[3] = {};
    TextBlock* m_subtitle = nullptr;
    AccountPicker* m_source = nullptr;
    AccountPicker* m_destination = nullptr;
    QAbstractButton* m_swap = nullptr;
    TextBlock* m_route = nullptr;
    QLineEdit* m_amount = nullptr;
    TextBlock* m_unit = nullptr;
    TextBlock* m_words = nullptr;
    QPushButton* m_whole = nullptr;
    JalaliDateField* m_dateField = nullptr;
    QLineEdit* m_note = nullptr;
    QWidget* m_preview = nullptr;
    QVBoxLayout* m_previewRows = nullptr;
    TextBlock* m_error = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the dialog over `context`; true only when a movement or transfer was
// stored.
QCoro::Task<bool> showAccountMovementDialog(QWidget* context, AccountConfig config, QString kind,
                                            QString accountTag = QString());
