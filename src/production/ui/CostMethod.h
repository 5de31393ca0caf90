// The cost method editor: a product's recipe as rows (a component, its note,
// quantity, unit, dimensions, unit price and currency), the totals per
// currency with an overall percent and an optional conversion into one
// currency, and the save. Leaving with unsaved changes asks first, whether
// by the back button or by Escape (the navigator's close event).
#pragma once

#include "container/Json.h"
#include "production/CostMethodModel.h"
#include "widgets/UnsavedWork.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <qcoro/qcorotask.h>
#include <vector>

class GridSearchPicker;
class LeaveQuestion;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class SaveActionButton;
class TextBlock;

class CostMethod final : public QWidget, public UnsavedWork {
    Q_OBJECT
  public:
    // `edit` false: a new cost method (the record is ignored); true: the
    // stored record, edited on a copy.
    CostMethod(bool edit, const Json& record, QWidget* parent = nullptr);

    // The accent of the cost method pages in the current theme.
    static QColor accent();
    // A money unit's name: the translation table's, else the unit table's.
    static QString currencyName(const QString& code);
    // "0" for 0; a price below 1 in size as its plain decimal text, so a
    // small unit price never shows as 0; else with thousands separators.
    static QString _priceText(double price);

    bool isEdit() const { return m_edit; }
    const CostMethodModel& model() const { return m_model; }
    // Only a stored save clears it.
    bool unsaved() const;
    bool conversionOpen() const { return m_conversionOpen; }
    // Where the rates of the conversion come from.
    static QString ratesSourceText();
    SaveActionButton* saveButton() const { return m_saveButton; }

    // Stores the method; true only when the books stored it. Otherwise the
    // changes stay unsaved and an error toast says why.
    QCoro::Task<bool> save();
    // Asked before the program ends: the method's name while unsaved.
    QStringList unsavedItems() const override;
    QCoro::Task<bool> saveUnsaved() override;
    // The back button: asks while there are unsaved changes. Saving first
    // closes only after a stored save; a tap beside the question stays.
    QCoro::Task<void> requestLeave();
    // Appends a row and, once laid out, focuses its component field.
    void addRow();
    void setConversionOpen(bool open);
    QCoro::Task<void> _editNameDialog();
    QCoro::Task<void> _editCurrencyDialog(int row);

  Q_SIGNALS:
    void saveSettled(bool stored);
    void leaveSettled();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct RowFields {
        QPointer<QLineEdit> component, note, quantity, price, length, width, height;
        QPointer<TextBlock> total;
        QPointer<QScrollArea> scroll;
        GridSearchPicker* picker = nullptr;
        // The text fields in Tab order.
        std::vector<QLineEdit*> chain() const;
    };

    void buildBar(QHBoxLayout* bar);
    void buildSummary();
    void rebuildRows();
    QWidget* buildRow(int index);
    // The row's total and its two buttons, on `outer`.
    QFrame* finishRow(QFrame* card, QHBoxLayout* outer, RowFields& fields, bool enabled, int index);
    void focusLater(int row, const char* field);
    // After a change the rows' totals, the counts and the summary follow.
    void refreshFigures();
    void refreshRates();
    void refreshFinal();
    void markChanged();
    void pickComponent(int row, const Json& component);
    std::vector<Json> componentChoices() const;
    int rowOf(const QObject* field) const;

    bool m_edit = false;
    CostMethodModel m_model;
    bool m_conversionOpen = false;
    bool m_saving = false;
    bool m_phone = false;
    bool m_ratesOnOneLine = true;
    // The rows whose product was deleted, as last drawn.
    std::vector<std::size_t> m_gone;

    LeaveQuestion* m_leave = nullptr;
    SaveActionButton* m_saveButton = nullptr;
    TextBlock* m_title = nullptr;
    QVBoxLayout* m_list = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_countBadge = nullptr;
    std::vector<RowFields> m_rows;

    QFrame* m_summary = nullptr;
    QWidget* m_quantityBadge = nullptr;
    QWidget* m_figures = nullptr;
    QLineEdit* m_percent = nullptr;
    QWidget* m_trend = nullptr;
    QWidget* m_conversion = nullptr;
    QComboBox* m_finalCurrency = nullptr;
    QWidget* m_rates = nullptr;
    QString m_ratesKey;
    QWidget* m_final = nullptr;
    QWidget* m_convertToggle = nullptr;
};
