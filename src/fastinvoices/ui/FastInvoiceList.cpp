#include "fastinvoices/ui/FastInvoiceList.h"

#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/WorkspaceParts.h"
#include "fastinvoices/FastFactorModes.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FastInvoiceList::FastInvoiceList(QString mode, QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const QString noteText = FastInvoices::noVoucherNote(mode);
    if (!noteText.isEmpty()) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("noVoucherNote"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(WorkspaceParts::noteStyle(box->objectName()));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 6, 10, 6);
        const char32_t glyph = Glyphs::info;
        auto* icon = new QLabel(QString::fromUcs4(&glyph, 1), box);
        icon->setFont(ElementStyle::iconFont(18));
        row->addWidget(icon, 0, Qt::AlignTop);
        m_note = new QLabel(noteText, box);
        m_note->setWordWrap(true);
        row->addWidget(m_note, 1);
        column->addWidget(box);
    }
    m_list = new Accounting::AccInvoiceList(std::move(mode), this);
    column->addWidget(m_list, 1);
}

#include "moc_FastInvoiceList.cpp"
