// The program's calendar dialog: a Persian header showing the selected date,
// and either the month calendar or a text field where the date is typed, with
// "لغو" and "تأیید" under them. Wider windows get the header at the side.
// The dialog's card is shown by Datepicker::customShowPersianDatePicker.
#pragma once

#include "storage/Jalali.h"
#include "widgets/JalaliCalendarView.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;
class TextBlock;

class DatePickerDialog final : public QWidget {
    Q_OBJECT
  public:
    enum class EntryMode { calendar, input };

    struct Options {
        JalaliDate initialDate{};
        JalaliDate firstDate{};
        JalaliDate lastDate{};
        JalaliHolidays holidays{};
        QString fieldHintText = QStringLiteral("سال/ماه/روز");
        bool wide = true; // header at the side; else on top
    };

    static constexpr int kSizeAnimationMs = 200;
    static constexpr int kUprightHeaderHeight = 120;
    static constexpr int kWideHeaderWidth = 152;
    static constexpr qreal kRadius = 28;

    static const QString& helpText();
    static const QString& formatError();
    // Persian, naming the range in Persian digits.
    static QString outOfRangeMessage(const JalaliDate& first, const JalaliDate& last);
    // The header's title: weekday, day, month name and year, in Persian.
    static QString titleFor(const JalaliDate& date);
    // The dialog's size in each mode and orientation.
    static QSize dialogSize(EntryMode mode, bool wide);

    // What the text field reads: split at "/" only, three whole numbers, a
    // real date, within the range. A date, or the error shown under the field.
    struct TypedDate {
        std::optional<JalaliDate> date{};
        QString error{};
    };
    static TypedDate readTypedDate(const QString& text, const JalaliDate& first, const JalaliDate& last);

    // Today comes from the clock, now.
    explicit DatePickerDialog(Options options, QWidget* parent = nullptr);

    JalaliDate selectedDate() const { return m_selectedDate; }
    JalaliDate currentDate() const { return m_currentDate; }
    EntryMode entryMode() const { return m_entryMode; }
    bool validatesWhileTyping() const { return m_autovalidate; }
    bool isWide() const { return m_wide; }
    // Lays the dialog out for a wide or an upright window.
    void setWide(bool wide);

    QString headerTitle() const;
    JalaliCalendarView* calendar() const { return m_calendar; }
    QLineEdit* dateInput() const { return m_input; }
    // The error under the text field; empty while none shows.
    QString inputError() const;
    QAbstractButton* modeButton() const { return m_modeButton; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Whether only the header shows (an upright window too low for more).
    bool showsOnlyHeader() const;

    // Its size is its own (mode and orientation), not its content's.
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void handleDateChanged(const JalaliDate& date);
    void handleEntryModeToggle();
    void handleOk();
    void handleCancel();
    // Validates the text: shows its error, returns the date when valid.
    std::optional<JalaliDate> validateInput(bool showError);
    // Takes a valid typed date as the selection.
    void saveInput();
    void arrange();
    void resizeTo(const QSize& size);
    void followWindow();
    void refreshHeader();
    void fitTitle();

    Options m_options;
    JalaliDate m_selectedDate;
    JalaliDate m_currentDate;
    EntryMode m_entryMode = EntryMode::calendar;
    bool m_autovalidate = false;
    bool m_wide;
    QSize m_size;
    QWidget* m_header;
    TextBlock* m_help;
    TextBlock* m_title;
    QAbstractButton* m_modeButton;
    QStackedWidget* m_content;
    JalaliCalendarView* m_calendar;
    QWidget* m_form;
    QLineEdit* m_input;
    TextBlock* m_label;
    TextBlock* m_error;
    QWidget* m_actions;
    QPushButton* m_cancel;
    QPushButton* m_ok;
    QVariantAnimation* m_sizeAnimation;
    QPointer<QWidget> m_watchedWindow;
};
