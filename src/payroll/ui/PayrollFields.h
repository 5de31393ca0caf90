// The payroll's input controls: an amount field that groups thousands as the
// user types (over the program's shared amount rule), a count field for days
// and hours, and the banner that says a year's rates are missing or not yet
// confirmed.
#pragma once

#include "payroll/ui/PayrollUi.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TextBlock;

// A money amount: thousands grouped while typing, a decimal point ("." or
// "٫") kept with its fraction as typed, the caret where the user typed.
class AmountField final : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QString label{};
        QString helper{}; // under the field; empty: none
        char32_t icon = 0;
        QString hint{};
        // After every edit by the user, with the shown text.
        std::function<void(const QString&)> onChanged{};
    };

    explicit AmountField(Options options, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    // Sets a text as the user would see it after typing it; no onChanged.
    void setText(const QString& text);
    // Shows a stored amount as it is (0: empty); no onChanged.
    void setValue(double value);
    // The amount shown; a text still as setValue left it reads back exactly
    // the value given (an unchanged save keeps the stored amount).
    double value() const;
    void setHelper(const QString& helper);

  private:
    QLineEdit* m_edit;
    QWidget* m_block;
    Options m_options;
    QString m_setText;
    double m_setValue = 0;
    bool m_hasSetValue = false;
};

// A count (days, hours): digits of the three sets and one point ("." or "٫"),
// not grouped, centred.
class CountField final : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QString label{};
        std::function<void(const QString&)> onChanged{};
    };

    explicit CountField(Options options, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    // Shows a stored count as it is (7.5 stays 7.5; 0: empty); no onChanged.
    void setValue(double value);
    double value() const;

  private:
    QLineEdit* m_edit;
    Options m_options;
    QString m_setText;
    double m_setValue = 0;
    bool m_hasSetValue = false;
};

// The banner for a year whose rates are missing (danger) or only carried
// forward and not confirmed (warning), with the button "تنظیم نرخ‌ها".
class RatesWarning final : public QWidget {
    Q_OBJECT
  public:
    RatesWarning(int year, bool missing, std::function<void()> action, QWidget* parent = nullptr);

    static QString message(int year, bool missing);
    int year() const { return m_year; }
    bool missing() const { return m_missing; }
    QPushButton* button() const { return m_button; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_year;
    bool m_missing;
    QPushButton* m_button;
};
