// What the product form shows as it is typed in: the type and stock notes,
// the identifier's note, the name's error after a save was tried, and the
// preview card.
#include "products/ui/Newproduct.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/Units.h"
#include "products/ProductList.h"
#include "products/ui/NewproductParts.h"
#include "products/ui/ProductTones.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/ThemeRules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
using NewproductUi::colourLabel;
using NewproductUi::textOf;
} // namespace

double Newproduct::_parseNumber(const QString& text) {
    return AmountText::parseAmount(text.trimmed());
}

void Newproduct::_refresh() {
    const bool service = m_type == QStringLiteral("service");
    m_productType->setChecked(!service);
    m_serviceType->setChecked(service);
    m_productType->setStyleSheet(!service ? QStringLiteral("font-weight: bold; color: %1;").arg(ProductTones::products().name()) : QString());
    m_serviceType->setStyleSheet(service ? QStringLiteral("font-weight: bold; color: %1;").arg(ProductTones::purchase().name()) : QString());
    {
        const QSignalBlocker block(m_trackSwitch);
        m_trackSwitch->setChecked(!service && m_track);
    }
    m_trackSwitch->setEnabled(!service);
    m_trackNote->setText(service ? QStringLiteral("خدمات موجودی ندارند")
                         : m_track ? QStringLiteral("با هر خرید و فروش، موجودی به‌روز می‌شود")
                                   : QStringLiteral("موجودی این کالا دنبال نمی‌شود"));
    m_stockRow->setVisible(!service && m_track);
    m_idNote->setText(idNote());
    colourLabel(m_idNote, m_idStatus == IdStatus::taken ? LedgerTones::of().danger() : LedgerTones::of().inflow(), true);
    m_idButton->setToolTip(m_idStatus == IdStatus::taken ? QStringLiteral("اولین شناسه خالی") : QStringLiteral("شناسه خودکار"));
    m_nameError->setVisible(m_submitted && m_nameField->text().trimmed().isEmpty());
    _preview();
}

void Newproduct::_preview() {
    if (!m_previewCard) return;
    PageKit::clearLayout(m_previewCard->layout());
    const QString name = m_nameField ? m_nameField->text().trimmed() : QString();
    const QColor avatar = QColor::fromRgba(ProductList::avatarColor(name));
    const bool service = m_type == QStringLiteral("service");
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    auto* disc = new QLabel(service ? QStringLiteral("⚙") : ProductList::productInitials(name));
    disc->setTextFormat(Qt::PlainText);
    disc->setObjectName(QStringLiteral("previewAvatar"));
    disc->setAlignment(Qt::AlignCenter);
    disc->setFixedSize(56, 56);
    disc->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 28px; font-size: 20px; font-weight: bold;").arg(Database::fillUnder(avatar).name()));
    line->addWidget(disc);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(name.isEmpty() ? QStringLiteral("نام کالا / خدمت") : name);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("previewName"));
    title->setStyleSheet(name.isEmpty() ? QStringLiteral("color: %1; font-size: 16px;").arg(Database::mutedText().name())
                                        : QStringLiteral("font-size: 16px; font-weight: bold;"));
    texts->addWidget(title);
    const Json& categories = Database::productCTRL().get(QStringLiteral("ProductCategories"));
    QString categoryName;
    if (!m_categoryTag.isEmpty() && categories.is_object() && categories.contains(m_categoryTag.toStdString()))
        categoryName = textOf(categories[m_categoryTag.toStdString()], "Name");
    auto* badges = new QLabel(QStringLiteral("%1 · %2 · شناسه %3")
                                  .arg(service ? QStringLiteral("خدمت") : QStringLiteral("کالا"),
                                       categoryName.isEmpty() ? QStringLiteral("بدون دسته") : categoryName,
                                       m_idField ? m_idField->text() : QString()));
    badges->setObjectName(QStringLiteral("previewBadges"));
    badges->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg((service ? ProductTones::purchase() : ProductTones::products()).name()));
    texts->addWidget(badges);
    if (!service && m_track && m_openingField) {
        const QString unitName = textOf(Database::theUnits().value(m_unit.toStdString(), Json::object()), "NamePr").trimmed();
        QString stock = QStringLiteral("موجودی اول دوره ") + AmountText::formatNumber(_parseNumber(m_openingField->text()));
        if (unitName != QStringLiteral("-")) stock += QLatin1Char(' ') + unitName;
        auto* stockLine = new QLabel(stock.trimmed());
        stockLine->setObjectName(QStringLiteral("previewStock"));
        texts->addWidget(stockLine);
    }
    line->addLayout(texts, 1);
    const PriceEntry* sale = nullptr;
    for (const PriceEntry& p : m_sale)
        if (p.isDefault) {
            sale = &p;
            break;
        }
    if (!sale && !m_sale.empty()) sale = &m_sale.front();
    const double amount = sale ? _parseNumber(sale->amount) : 0;
    auto* priceBox = new QVBoxLayout;
    priceBox->addWidget(new QLabel(QStringLiteral("قیمت فروش")));
    auto* price = new QLabel(amount != 0 ? AmountText::formatWhole(amount) : QStringLiteral("—"));
    price->setObjectName(QStringLiteral("previewPrice"));
    price->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(amount != 0 ? ProductTones::sale().name() : Database::mutedText().name()));
    priceBox->addWidget(price);
    if (amount != 0) priceBox->addWidget(new QLabel(Database::moneyUnitName(sale->currency)));
    line->addLayout(priceBox);
    m_previewCard->layout()->addWidget(row);
}
