// The printable invoice of any of the eight modes: built from the open
// invoice as its editor holds it (unsaved edits included), saved in the
// invoices folder; and opening a saved document or its folder.
#pragma once

#include "container/Json.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPageFormat.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class InvoiceController;

// What the document prints, taken from the controller when the export
// starts: the editor may close while the file is written.
struct PdfInvoiceContent {
    struct Row {
        QString product, note, unit;
        double quantity = 0, price = 0, totalPrice = 0, discount = 0, finalPrice = 0;
    };
    struct Expense {
        QString name;
        double amount = 0;
    };

    QString mode;
    int number = 0;
    QString buyerName, buyerPhone, buyerAddress, descriptionText, referenceId;
    bool description = false;
    QString moneyUnitLabel;
    std::vector<Row> rows;
    QStringList voucherLines;
    std::vector<Expense> expenses;
    double lastTimeDiscount = 0;
    bool vatEnabled = false;
    double vatRate = 0;
    double sumOfPrices = 0, itemsDiscount = 0, vatAmount = 0, expensesSum = 0, finalAmount = 0, vouchersSum = 0,
           remaining = 0;
    std::optional<qint64> createDate; // the record's "CreateDate"

    static PdfInvoiceContent of(const InvoiceController& controller, const QString& mode, const Json& record);
};

class PdfInvoiceService {
public:
    struct Inputs {
        PdfInvoiceContent content;
        Json business = Json::object(); // "jobSpec": Title, Description, Manager, Mobiles, Phones, Address
        std::optional<QByteArray> logo;  // an SVG document; none draws an empty box
        bool includeAccountStatus = false;
        double balanceBefore = 0;
        double balanceAfter = 0;
        PdfPageFormat size = PdfPageFormat::a5(); // as chosen, not yet turned
        bool landscape = true;
        bool colorMode = true;
        QString language = QStringLiteral("Persian"); // of the table's column titles
    };

    explicit PdfInvoiceService(Inputs inputs);

    // Throws when a part cannot be drawn (a logo that is not an SVG document).
    PdfDocument buildDocument() const;
    QByteArray buildBytes() const;
    // Saves in the invoices folder, stepping aside from a file held open;
    // returns the path written.
    QString saveBytes(const QByteArray& bytes) const;
    QString fileName() const;

    PdfPageFormat format() const { return m_in.size.turned(m_in.landscape); }
    // Font sizes follow the printable width, A5 landscape being 1.
    double scale() const;
    QColor accent() const;

    // The deeper mode colour ("AccSell+") as a document colour.
    static QColor modeFactorPdfColor(const QString& modeWithShade);
    static QString headerTitle(const QString& mode);
    static QString fileLabel(const QString& mode);
    static QString voucherSumLabel(const QString& mode);
    // The shortest decimal text that keeps a point on whole numbers ("2.0").
    static QString quantityText(double quantity);
    // The business logo through this computer's own logo folder only.
    static std::optional<QByteArray> readLogo();

    static void openFile(const QString& path);
    static void openFolder(const QString& path);

private:
    Inputs m_in;
};
