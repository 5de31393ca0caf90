// The export flow every statement page runs, and the PDF button that starts it.
#pragma once

#include "pdf/PdfStatement.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QAbstractButton;

class ReportPdfExport {
public:
    // Options sheet, blocks (built only now, from the page's figures), the
    // saved statement, then the chosen action. Reports failures as an error
    // toast and never fails to its caller.
    static QCoro::Task<void> exportStatementPdf(QWidget* page, QColor accent, std::function<PdfBlocks()> blocks,
                                                QString fileStem, QRgb pdfColor, QString subtitle, QString title,
                                                bool landscape = false);
};

// "چاپ / PDF": an outlined button with the print symbol and the Ctrl+P hint,
// or the bare symbol on phone widths. Object name "report-pdf".
class ReportPdfButton final : public QWidget {
    Q_OBJECT
public:
    ReportPdfButton(const QColor& accent, std::function<void()> action, QWidget* parent = nullptr);

    bool isPhoneForm() const;
    QAbstractButton* button() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateForm();

    QAbstractButton* m_wide;
    QAbstractButton* m_phone;
    QPointer<QWidget> m_window;
};
