// Saving and deleting the product from its form: the record's fields as
// typed, the identifier checks, the question over a record changed
// elsewhere, and the toasts of each outcome.
#include "products/ui/Newproduct.h"


#include "core/AmountText.h"
#include "core/Database.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "core/SharedBooks.h"
#include "core/Tags.h"
#include "platform/Clock.h"
#include "products/ProductRecord.h"
#include "products/ui/NewproductParts.h"
#include "products/ui/ProductTones.h"
#include "products/ui/ProductsUiParts.h"
#include "widgets/AppDialog.h"
#include "widgets/Glyphs.h"
#include "widgets/StaleRecordDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {
using NewproductUi::liveProducts;
using NewproductUi::readId;
using NewproductUi::showToast;
using NewproductUi::textOf;
} // namespace

Json Newproduct::formFields() const {
    Json fields = Json::object();
    const QString idText = AmountText::normalizeNumbers(m_idField->text().trimmed());
    const long long id = idText.isEmpty() ? ProductRecord::nextProductId(liveProducts()) : readId(idText).value_or(0);
    fields["ID"] = id;
    fields["Type"] = m_type.toStdString();
    fields["Name"] = m_nameField->text().trimmed().toStdString();
    fields["Code"] = m_codeField->text().trimmed().toStdString();
    fields["Barcode"] = m_barcodeField->text().trimmed().toStdString();
    fields["Description"] = m_description->toPlainText().trimmed().toStdString();
    for (PriceKind kind : {PriceKind::sale, PriceKind::purchase}) {
        Json list = Json::array();
        for (const PriceEntry& p : prices(kind)) {
            Json entry = Json::object();
            entry["Name"] = p.name.trimmed().toStdString();
            entry["Amount"] = _parseNumber(p.amount);
            entry["Currency"] = p.currency.toStdString();
            entry["IsDefault"] = p.isDefault;
            list.push_back(std::move(entry));
        }
        fields[kind == PriceKind::sale ? "SalePrices" : "PurchasePrices"] = std::move(list);
    }
    fields["BaseStock"] = _parseNumber(m_openingField->text());
    fields["MinStock"] = _parseNumber(m_minField->text());
    fields["Unit"] = m_unit.toStdString();
    fields["TrackStock"] = m_track;
    fields["CategoryTag"] = m_categoryTag.toStdString();
    Json urls = Json::array();
    for (const FieldEntry& e : m_images)
        if (!e.first.trimmed().isEmpty()) urls.push_back(e.first.trimmed().toStdString());
    fields["ImageUrls"] = std::move(urls);
    Json custom = Json::array();
    for (const FieldEntry& e : m_custom)
        if (!e.first.trimmed().isEmpty()) {
            Json field = Json::object();
            field["Key"] = e.first.trimmed().toStdString();
            field["Value"] = e.second.trimmed().toStdString();
            custom.push_back(std::move(field));
        }
    fields["CustomFields"] = std::move(custom);
    return fields;
}

QCoro::Task<void> Newproduct::_saveProduct() {
    if (m_saving) co_return;
    m_submitted = true;
    if (m_nameField->text().trimmed().isEmpty()) {
        _refresh();
        m_nameField->setFocus();
        co_return;
    }
    if (m_idStatus == IdStatus::taken) {
        const long long free = ProductRecord::firstFreeId(liveProducts());
        m_idField->setText(QString::number(free));
        m_idStatus = IdStatus::automatic;
        _refresh();
        m_idField->setFocus();
        showToast(this, QStringLiteral("خطا"),
                  QStringLiteral("شناسه تکراری است. شناسه خالی اول (") + QString::number(free) + QStringLiteral(") جایگزین شد."),
                  GlassToastKind::error);
        co_return;
    }
    m_saving = true;
    m_save->setEnabled(false);
    QPointer<Newproduct> self(this);
    QPointer<QWidget> window(this->window());
    Json fields = formFields();
    QString idText = QString::number(fields["ID"].get<long long>());
    std::optional<long long> movedFrom;
    const QString name = QString::fromStdString(fields["Name"].get<std::string>());
    std::optional<WriteOutcome> outcome;
    bool vanished = false;
    QString tag;
    bool asNew = !m_edit;
    if (m_edit) {
        // Changed or removed on another computer since the form opened: ask.
        // Kept, a product removed meanwhile is added again under its tag.
        tag = textOf(*m_edit, "Tag");
        QCoro::Task<OpenedRecord::Step> settling =
            m_opened.settle(Database::productByTagIn(liveProducts(), tag), ProductRecord::formFieldNames(),
                            StaleRecordDialog::asker(this, ProductTones::products()));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self) co_return;
        if (step != OpenedRecord::Step::write && step != OpenedRecord::Step::writeAsNew) {
            m_saving = false;
            m_save->setEnabled(true);
            const std::optional<Json> live = Database::productByTagIn(liveProducts(), tag);
            if (step == OpenedRecord::Step::takeTheirs && live) {
                emit saveEnded();
                StaleRecordDialog::reopen(this, new Newproduct(live));
            } else if (step == OpenedRecord::Step::drop) {
                emit saveEnded();
                closePage();
            }
            co_return;
        }
        asNew = step == OpenedRecord::Step::writeAsNew;
    }
    if (asNew) {
        if (tag.isEmpty()) tag = Database::generateTag(TagPrefix::product, 4);
        Json record = ProductRecord::newProduct(tag, Clock::current().nowMillis(), fields);
        ProductRecord::Added added = co_await ProductRecord::addProduct(std::move(record));
        outcome = added.outcome;
        idText = QString::number(added.id);
        movedFrom = added.movedFrom;
    } else {
        // An untouched opening stock keeps the live base (a production run may
        // have moved it meanwhile); an edited one moves it by the typed change.
        QCoro::Task<std::optional<WriteOutcome>> saving = ProductRecord::saveEditedProduct(
            tag, fields, ProductRecord::openingFromForm(m_loadedOpening, m_openingField->text()));
        outcome = co_await std::move(saving);
        vanished = !outcome.has_value();
    }
    if (vanished) {
        Database::logError(QStringLiteral("Product not found for tag: ") + tag);
    } else if (outcome->isStored()) {
        if (!asNew) Database::logSuccess(QStringLiteral("Product updated — Tag: ") + tag);
        else Database::logSuccess(QStringLiteral("Product saved — ID: ") + idText + QStringLiteral(" | Tag: ") + tag);
    }
    if (!self) co_return;
    m_saving = false;
    m_save->setEnabled(true);
    if (outcome && outcome->status != WriteOutcome::Status::refused)
        if (std::optional<Json> stored = Database::productByTagIn(liveProducts(), tag)) {
            // The books hold this form's version: saving again asks only
            // when it changes again elsewhere.
            m_edit = stored;
            m_opened.remember(std::move(stored));
        }
    const bool waitsForUser = outcome && outcome->status == WriteOutcome::Status::unsaved && !outcome->retrying;
    if (!vanished && (outcome->status == WriteOutcome::Status::refused || waitsForUser)) {
        // Nothing changed: the page and its edits stay for another try.
        showToast(window, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
        emit saveEnded();
        co_return;
    }
    if (vanished)
        showToast(window, QStringLiteral("ذخیره نشد"),
                  QStringLiteral("این کالا/خدمت دیگر در فهرست نیست؛ چیزی ذخیره نشد."), GlassToastKind::warning);
    else if (outcome->isStored())
        // Another computer had just taken the form's «شناسه»: say which one it got.
        showToast(window, !asNew ? QStringLiteral("بروزرسانی شد") : QStringLiteral("ذخیره شد"),
                  movedFrom ? SharedBooks::idMovedText(*movedFrom, idText.toLongLong(), QStringLiteral("این کالا"))
                            : QStringLiteral("شناسه: ") + idText,
                  GlassToastKind::success);
    else
        showToast(window, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
    m_baseline = comparableFields();
    emit saveEnded();
    closePage();
}

QCoro::Task<void> Newproduct::_deleteProduct() {
    if (!m_edit) co_return;
    QPointer<Newproduct> self(this);
    const QString name = m_nameField->text().trimmed();
    const QStringList tags(textOf(*m_edit, "Tag"));
    QCoro::Task<bool> asked =
        AppDialog::askBeforeDelete(this, ProductTones::products(), ProductsUi::deleteQuestion(tags, name));
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self) co_return;
    QPointer<QWidget> window(this->window());
    QCoro::Task<std::optional<WriteOutcome>> removal = ProductRecord::deleteProducts(tags);
    const std::optional<WriteOutcome> outcome = co_await std::move(removal);
    if (!self) co_return;
    if (outcome && outcome->isStored())
        showToast(window, QStringLiteral("حذف شد"),
                  name.isEmpty() ? QStringLiteral("کالا/خدمت حذف شد") : QStringLiteral("«") + name + QStringLiteral("» حذف شد"),
                  GlassToastKind::success, Glyphs::deleteIcon);
    else
        showToast(window, QStringLiteral("حذف نشد"),
                  outcome ? outcome->reason : QStringLiteral("این کالا/خدمت دیگر در فهرست نیست."), GlassToastKind::warning);
    if (outcome && outcome->status == WriteOutcome::Status::refused) co_return;
    closePage();
}
