// The page on which a warehouse transfer is written or changed: the route,
// the date, a note and lines of stock-keeping products with quantities. Each
// line shows what the source warehouse holds (without this transfer) and is
// marked while the lines ask for more; the save checks the whole transfer and
// lists what stands in the way.
#pragma once

#include "container/Json.h"
#include "inventory/KeptStockIndex.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class GridSearchPicker;
class JalaliDateField;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RoundedDropdownField;
class TextBlock;

class WarehouseTransferForm final : public QWidget {
    Q_OBJECT
  public:
    explicit WarehouseTransferForm(std::optional<Json> transfer = std::nullopt, QWidget* parent = nullptr);
    ~WarehouseTransferForm() override;

    bool isEdit() const { return m_record.has_value(); }
    const QString& fromTag() const { return m_fromTag; }
    const QString& toTag() const { return m_toTag; }
    int lineCount() const { return int(m_lines.size()); }
    // The line's chosen product tag, its field texts and whether it is marked short.
    QString lineProduct(int index) const;
    bool lineShort(int index) const;
    QString lineAvailability(int index) const;
    const QStringList& problems() const { return m_problems; }
    bool isSaving() const { return m_saving; }

    void addLine(bool focus = true);
    void removeLine(int index);
    void swapRoute();
    Json record();
    QCoro::Task<void> save();

  private:
    struct Line {
        QString tag;
        QString productTag;
        QLineEdit* product = nullptr;
        QLineEdit* quantity = nullptr;
        GridSearchPicker* picker = nullptr;
        QWidget* row = nullptr;
        TextBlock* number = nullptr;
        TextBlock* availability = nullptr;
        QAbstractButton* remove = nullptr;
        // The stored quantity, kept exactly until the field is edited.
        std::optional<Json> storedQuantity;
        bool shortLine = false;
    };

    QString tag();
    Json otherTransfers() const;
    void reload();
    void refreshMarks();
    void relayLines();
    void watch(Line* line);
    Decimal quantityOf(const Line& line) const;
    void showProblems();
    Line* makeLine(const QString& tag, const QString& name, const QString& productTag, const QString& quantity);

    std::optional<Json> m_record;
    QString m_tag;
    QString m_fromTag;
    QString m_toTag;
    QString m_date;
    QStringList m_problems;
    bool m_saving = false;
    std::vector<Line*> m_lines;

    std::vector<Json> m_candidates;
    KeptStockIndex m_index;
    bool m_indexBuilt = false;

    RoundedDropdownField* m_from = nullptr;
    RoundedDropdownField* m_to = nullptr;
    JalaliDateField* m_dateField = nullptr;
    QLineEdit* m_note = nullptr;
    QVBoxLayout* m_lineRows = nullptr;
    class QHBoxLayout* m_routeRow = nullptr;
    QWidget* m_problemsPanel = nullptr;
    TextBlock* m_problemsText = nullptr;
    QPushButton* m_saveButton = nullptr;
    QTimer m_reload;
};
