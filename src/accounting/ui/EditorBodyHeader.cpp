// The invoice editors' app bar and header: title, business, number,
// reference, date and time, and the invoice moment they show.
#include "accounting/ui/EditorBody.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/JalaliDates.h"
#include "core/MainController.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/InvoiceLogo.h"
#include "platform/Clock.h"
#include "widgets/AppShortcuts.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/JalaliDateField.h"
#include "widgets/SaveActionButton.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// --- App bar -----------------------------------------------------------------

QWidget* EditorBody::appBar(int height, QHBoxLayout*& row) {
    auto* bar = new QWidget;
    bar->setFixedHeight(height);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    QColor tint = m_accent;
    tint.setAlpha(40);
    palette.setColor(QPalette::Window, tint);
    bar->setPalette(palette);
    row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    return bar;
}

void EditorBody::addTitle(QHBoxLayout* row, const QString& text) {
    row->addStretch(1);
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(m_accent.name()));
    row->addWidget(title);
    row->addStretch(1);
}

QPushButton* EditorBody::pdfButton(std::function<void()> exportPdf) {
    auto* pdf = new QPushButton(QStringLiteral("خروجی PDF"));
    pdf->setObjectName(QStringLiteral("pdf"));
    pdf->setToolTip(AppShortcuts::shortcutTooltip(QStringLiteral("خروجی PDF")));
    pdf->setFocusPolicy(Qt::NoFocus);
    pdf->setStyleSheet(QStringLiteral("QPushButton{color:#1E88E5;border:none;}"));
    QObject::connect(pdf, &QPushButton::clicked, m_page, std::move(exportPdf));
    return pdf;
}

SaveActionButton* EditorBody::makeSaveButton(std::function<void()> save) {
    m_saveButton = new SaveActionButton(m_ctrl && m_ctrl->dirty(), std::move(save));
    m_saveButton->setObjectName(QStringLiteral("save"));
    return m_saveButton;
}

// --- Header ------------------------------------------------------------------

QWidget* EditorBody::header(Header parts) {
    m_headerRefreshed = std::move(parts.refreshed);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("invoiceHeader"));
    auto* row = new QHBoxLayout(header);
    // Right block: the logo at the edge, the title 40 to its left.
    auto* titleSide = new QWidget;
    auto* titleLine = new QHBoxLayout(titleSide);
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("logo"));
    auto* title = new QLabel(parts.title);
    if (!parts.titleName.isEmpty()) title->setObjectName(parts.titleName);
    if (fast()) {
        titleLine->addWidget(m_logo, 0, Qt::AlignTop);
        titleLine->addSpacing(40);
        title->setFont(factorStyle(14, 700));
        title->setStyleSheet(QStringLiteral("color:%1;").arg(m_accent.name()));
        titleLine->addWidget(title, 0, Qt::AlignTop);
    } else {
        m_logo->setAlignment(Qt::AlignCenter);
        InvoiceLogo::showBusinessLogo(m_logo, 60);
        titleLine->addWidget(m_logo);
        titleLine->addSpacing(40);
        title->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;font-size:14px;").arg(m_accent.name()));
        titleLine->addWidget(title);
    }
    titleLine->addStretch(1);
    row->addWidget(titleSide, 3);
    // Middle block: the business's title and description.
    const Json& job = Database::mainCTRL().jobSpec();
    if (fast()) {
        auto* business = new QWidget;
        auto* businessLines = new QVBoxLayout(business);
        auto* businessTitle = plainLabel(JsonFields::anyTextOf(job, "Title"));
        businessTitle->setFont(factorStyle(16, 700));
        auto* businessText = plainLabel(JsonFields::anyTextOf(job, "Description"));
        businessText->setFont(factorStyle(13, 300));
        businessLines->addWidget(businessTitle);
        businessLines->addWidget(businessText);
        row->addWidget(business, 2);
    } else {
        row->addWidget(plainLabel(JsonFields::anyTextOf(job, "Title") + QStringLiteral("\n") + JsonFields::anyTextOf(job, "Description")), 2);
    }
    // Left block: number (and reference), date, time.
    auto* left = new QWidget;
    auto* lines = new QVBoxLayout(left);
    lines->setSpacing(4);
    auto* numberLine = new QHBoxLayout;
    numberLine->addWidget(new QLabel(QStringLiteral("شماره فاکتور: ")));
    m_number = new QLabel;
    m_number->setObjectName(QStringLiteral("number"));
    if (fast()) m_number->setStyleSheet(QStringLiteral("font-weight:bold;"));
    numberLine->addWidget(m_number);
    if (parts.withReference) {
        numberLine->addWidget(new QLabel(QStringLiteral("مرجع : ")));
        m_reference = new QLineEdit(m_ctrl->referenceIdText);
        m_reference->setObjectName(QStringLiteral("reference"));
        m_reference->setFixedWidth(70);
        m_reference->setAlignment(Qt::AlignCenter);
        QObject::connect(m_reference, &QLineEdit::textEdited, m_page, [this](const QString& value) {
            m_ctrl->referenceIdText = value;
            markDirty();
        });
        numberLine->addWidget(m_reference);
    }
    numberLine->addStretch(1);
    lines->addLayout(numberLine);

    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(new QLabel(QStringLiteral("تاریخ: ")));
    JalaliDateField::Options dateOptions;
    dateOptions.value = dateText();
    dateOptions.accent = m_accent;
    dateOptions.onChanged = [this](const QString& value) { setInvoiceDate(value); };
    m_dateField = new JalaliDateField(dateOptions);
    m_dateField->setObjectName(parts.dateName);
    m_dateField->setMaximumWidth(190);
    dateLine->addWidget(m_dateField);
    dateLine->addStretch(1);
    lines->addLayout(dateLine);

    auto* timeLine = new QHBoxLayout;
    m_time = new QLabel;
    m_time->setObjectName(QStringLiteral("time"));
    if (fast()) m_time->setFont(factorStyle(12, 300));
    timeLine->addWidget(m_time);
    const QColor tone = m_accent;
    auto* clock = new GlyphButton(Glyphs::schedule, 20, [tone] { return tone; });
    clock->setObjectName(QStringLiteral("pickTime"));
    QObject::connect(clock, &QAbstractButton::clicked, m_page, [this] { pickTime(); });
    timeLine->addWidget(clock);
    timeLine->addStretch(1);
    lines->addLayout(timeLine);
    if (parts.lastLine) lines->addWidget(parts.lastLine());
    row->addWidget(left, 3);
    refreshHeader();
    return header;
}

void EditorBody::refreshHeader() {
    if (m_number) m_number->setText(AmountText::localizeDigits(QString::number(m_ctrl ? m_ctrl->number : 0)));
    if (m_time) m_time->setText(QStringLiteral("ساعت: ") + AmountText::localizeDigits(timeText()));
    if (m_dateField && m_dateField->value() != dateText()) m_dateField->setValue(dateText());
    // The logo file may come or go between redraws.
    if (m_logo && fast()) InvoiceLogo::showBusinessLogo(m_logo, 60);
    if (m_headerRefreshed) m_headerRefreshed();
}

qint64 EditorBody::moment() const {
    const Json& data = *m_data;
    if (data.contains("CreateDate") && data["CreateDate"].is_number()) return data["CreateDate"].get<qint64>();
    return Clock::current().nowMillis();
}

void EditorBody::setMoment(qint64 millis) {
    (*m_data)["CreateDate"] = millis;
    markDirty();
    refreshHeader();
}

QString EditorBody::dateText() const {
    return JalaliDates::formatJalali(Jalali::fromGregorian(QDateTime::fromMSecsSinceEpoch(moment()).date()));
}

QString EditorBody::timeText() const {
    return QDateTime::fromMSecsSinceEpoch(moment()).time().toString(QStringLiteral("HH:mm:ss"));
}

void EditorBody::setInvoiceDate(const QString& value) {
    const std::optional<JalaliDate> date = JalaliDates::parseJalali(value);
    if (!date) return;
    const QTime before = QDateTime::fromMSecsSinceEpoch(moment()).time();
    const QDateTime after(Jalali::toGregorian(*date), QTime(before.hour(), before.minute(), before.second(), 0));
    if (after.toMSecsSinceEpoch() == moment()) return;
    setMoment(after.toMSecsSinceEpoch());
}

void EditorBody::setInvoiceTime(int hour, int minute, int second) {
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(moment());
    setMoment(QDateTime(before.date(), QTime(hour, minute, second, 0)).toMSecsSinceEpoch());
}
