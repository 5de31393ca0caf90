// A saved PDF shown inside the program, from the bytes held (the document is
// never laid out again), with printing as its one action.
#pragma once

#include "pdf/PdfPageFormat.h"

#include <QColor>
#include <QPointer>
#include <QTemporaryFile>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;

class PdfViewerPage final : public QWidget {
    Q_OBJECT
public:
    PdfViewerPage(const QByteArray& bytes, const QString& path, const QColor& accent, const PdfPageFormat& format,
                  QWidget* parent = nullptr);
    ~PdfViewerPage() override;

    // Opens the viewer above the page and completes when the user leaves it.
    static QCoro::Task<void> openPdfInternally(QWidget* page, QColor accent, const QByteArray& bytes,
                                               const PdfPageFormat& format, const QString& path);

    QString title() const { return m_title; }
    int pageCount() const;
    // The error text shown instead of the pages; empty when they show.
    QString errorText() const;
    QPdfView* view() const { return m_view; }
    QPushButton* printButton() const { return m_print; }

private:
    QByteArray m_bytes;
    QString m_path;
    QString m_title;
    PdfPageFormat m_format;
    QTemporaryFile m_copy;
    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_print = nullptr;
};
