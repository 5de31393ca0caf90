// The page on which one product or service is created or edited: its type,
// name, category and identifier, its named sale and purchase prices, its unit
// and stock settings, image addresses and the user's own attributes, with a
// live preview card. Saving goes through the product record rules; the page
// closes on a save or delete and reads `editData` only.
#pragma once

#include "core/OpenedRecord.h"

#include "container/Json.h"
#include "container/JsonTape.h"
#include "widgets/UnsavedWork.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class HoldToCancelButton;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVariant;
class QVBoxLayout;
class RoundedDropdownField;

class Newproduct final : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    enum class IdStatus { automatic, valid, taken };
    enum class PriceKind { sale, purchase };
    struct PriceEntry {
        QString name;
        QString amount;
        QString currency = QStringLiteral("IRT");
        bool isDefault = false;
    };
    struct FieldEntry {
        QString first;
        QString second;
    };

    explicit Newproduct(std::optional<Json> editData = std::nullopt, QWidget* parent = nullptr);

    bool isEdit() const { return m_edit.has_value(); }
    IdStatus idStatus() const { return m_idStatus; }
    QString idNote() const;
    QString type() const { return m_type; }
    QString unit() const { return m_unit; }
    bool trackStock() const { return m_track; }
    QString categoryTag() const { return m_categoryTag; }
    bool isSaving() const { return m_saving; }

    // Asked before the program ends: the product while the form differs from
    // what it opened with (or last stored).
    QStringList unsavedItems() const override;
    QCoro::Task<bool> saveUnsaved() override;
    const std::vector<PriceEntry>& prices(PriceKind kind) const;

    QLineEdit* idField() const { return m_idField; }
    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* codeField() const { return m_codeField; }
    QLineEdit* barcodeField() const { return m_barcodeField; }
    QLineEdit* openingStockField() const { return m_openingField; }
    QLineEdit* minStockField() const { return m_minField; }
    QAbstractButton* idButton() const { return m_idButton; }
    QPushButton* saveButton() const { return m_save; }
    HoldToCancelButton* cancelButton() const { return m_cancel; }
    QAbstractButton* deleteControl() const { return m_delete; }
    QWidget* priceList(PriceKind kind) const;
    QLabel* nameError() const { return m_nameError; }

    // Trimmed, digits normalised, commas removed; 0 when unreadable.
    static double _parseNumber(const QString& text);

    void _onIdChanged();
    void _assignNextId();
    void _setType(const QString& type);
    void _addPrice(PriceKind kind);
    void _removePrice(PriceKind kind, int index);
    void _setDefault(PriceKind kind, int index);
    void _addEntry(bool image);
    void _removeEntry(bool image, int index);
    void setCategory(const QString& tag);

    QCoro::Task<void> _saveProduct();
    QCoro::Task<void> _deleteProduct();

Q_SIGNALS:
    // The page asked to close (saved, deleted or cancelled).
    void closed();
    void saveEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void buildIdentity(QVBoxLayout* into);
    void buildPricing(QVBoxLayout* into);
    void buildStock(QVBoxLayout* into);
    void buildEntryLists(QVBoxLayout* into);
    QWidget* buildBottomBar();
    void chooseCategory(const QVariant& value);
    void _populateFromEditData(const Json& record);
    void rebuildPrices(PriceKind kind);
    void rebuildEntries(bool image);
    void rebuildCategories();
    void _refresh();
    void _preview();
    void arrangeColumns();
    void closePage();
    QCoro::Task<void> _addCategory();
    Json formFields() const;
    // The form's fields that tell an edit, without a number given by the
    // form itself (it follows the list).
    Json comparableFields() const;
    Json m_baseline;
    std::vector<PriceEntry>& pricesOf(PriceKind kind);

    std::optional<Json> m_edit;
    // The product as stored when the form opened or last saved.
    OpenedRecord m_opened;
    QString m_type = QStringLiteral("product");
    IdStatus m_idStatus = IdStatus::automatic;
    std::optional<long long> m_ownId;
    QString m_unit = QStringLiteral("PCS");
    bool m_track = true;
    QString m_categoryTag;
    bool m_submitted = false;
    bool m_saving = false;
    QString m_loadedOpening; // the opening-stock text as loaded
    std::vector<PriceEntry> m_sale, m_purchase;
    std::vector<FieldEntry> m_images, m_custom;

    QLineEdit* m_idField = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_codeField = nullptr;
    QLineEdit* m_barcodeField = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_openingField = nullptr;
    QLineEdit* m_minField = nullptr;
    QLabel* m_idNote = nullptr;
    QLabel* m_nameError = nullptr;
    QLabel* m_openingNote = nullptr;
    QAbstractButton* m_idButton = nullptr;
    QPushButton* m_productType = nullptr;
    QPushButton* m_serviceType = nullptr;
    QCheckBox* m_trackSwitch = nullptr;
    QLabel* m_trackNote = nullptr;
    RoundedDropdownField* m_category = nullptr;
    RoundedDropdownField* m_unitField = nullptr;
    QWidget* m_stockRow = nullptr;
    QWidget* m_saleList = nullptr;
    QWidget* m_purchaseList = nullptr;
    QWidget* m_imageList = nullptr;
    QWidget* m_customList = nullptr;
    QWidget* m_previewCard = nullptr;
    QWidget* m_firstColumn = nullptr;
    QWidget* m_secondColumn = nullptr;
    QWidget* m_columns = nullptr;
    QPushButton* m_save = nullptr;
    HoldToCancelButton* m_cancel = nullptr;
    QAbstractButton* m_delete = nullptr;
    bool m_twoColumns = false;
    // The price rows as laid out: on two lines at a phone's width.
    bool m_pricesOnTwoLines = false;
};
