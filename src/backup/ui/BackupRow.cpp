#include "backup/ui/BackupRow.h"

#include "auth/PhoneNumbers.h"
#include "backup/ui/BackupPage.h"
#include "core/AmountText.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FileDragBox.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kBrBadgeColumn = 118;

QColor brPick(QRgb dark, QRgb light) {
    return Database::themedAccent(QColor::fromRgba(dark), QColor::fromRgba(light));
}

// A piece of the details line; figures keep their left-to-right order.
TextBlock* brDetail(const QString& text, bool leftToRight) {
    TextBlock* block = TextBuilders::mutedText(text, 11.5, 1);
    if (leftToRight) block->setLayoutDirection(Qt::LeftToRight);
    return block;
}

} // namespace

QColor BackupRow::backupKindColor(BackupKind kind) {
    switch (kind) {
    case BackupKind::manual:
        return BackupPage::backupAccent();
    case BackupKind::automatic:
        return brPick(0xFFB0BEC5, 0xFF607D8B);
    case BackupKind::restorePoint:
        return brPick(0xFFCE93D8, 0xFF9C27B0);
    case BackupKind::preReset:
        return LedgerTones::of().outflow();
    case BackupKind::preUpdate:
        return LedgerTones::of().production();
    case BackupKind::onExit:
        return brPick(0xFFBCAAA4, 0xFF795548);
    case BackupKind::preConvert:
        return brPick(0xFF9FA8DA, 0xFF3F51B5);
    }
    return BackupPage::backupAccent();
}

char32_t BackupRow::kindIcon(BackupKind kind) {
    switch (kind) {
    case BackupKind::manual:
        return Glyphs::backup;
    case BackupKind::automatic:
        return Glyphs::schedule;
    case BackupKind::restorePoint:
        return Glyphs::restartAlt;
    case BackupKind::preReset:
        return Glyphs::deleteForever;
    case BackupKind::preUpdate:
        return Glyphs::update;
    case BackupKind::onExit:
        return Glyphs::logout;
    case BackupKind::preConvert:
        return Glyphs::database;
    }
    return Glyphs::backup;
}

QStringList BackupRow::detailParts(const BackupEntry& entry) {
    QStringList parts{BackupPage::storageLabel(entry.storage), AmountText::localizeDigits(entry.sizeLabel())};
    if (const QString phone = entry.phone(); !phone.isEmpty())
        parts << AmountText::localizeDigits(PhoneNumbers::prettyPhone(phone));
    if (const QString shop = entry.shopName(); !shop.isEmpty()) parts << shop;
    return parts;
}

BackupRow::BackupRow(const BackupEntry& entry, int position, bool busy, bool narrow, std::function<void()> onRestore,
                     std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), m_file(entry.file) {
    setObjectName(QStringLiteral("backupRow"));
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_StyledBackground);
    const QColor surface = AppTheme::current().isDark() ? QColor(Qt::white) : QColor(Qt::black);
    setStyleSheet(QStringLiteral("#backupRow { background: %1; border-radius: 12px; }")
                      .arg(position % 2 == 1 ? ElementStyle::hexWithAlpha(surface, 10) : QStringLiteral("transparent")));

    const BackupKind kind = entry.kind();
    auto* badge = new LedgerBadge(BackupService::label(kind), kindIcon(kind), backupKindColor(kind));
    badge->setObjectName(QStringLiteral("kindBadge"));

    // The details line: the storage kind's icon, then its parts between dots.
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("details"));
    auto* wrap = new WrapLayout(details, 4, 2);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(new IconBox(entry.storage == StorageKind::postgres ? Glyphs::dns : Glyphs::folderOpen,
                                AppTheme::current().isDark() ? QColor(0xFF9E9E9E) : QColor(0xFF757575),
                                {.box = 14, .glyphSize = 13}));
    const QStringList parts = detailParts(entry);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) wrap->addWidget(brDetail(QStringLiteral("·"), false));
        // The size and the phone read left to right.
        TextBlock* piece = brDetail(parts[i], i == 1 || (i == 2 && !entry.phone().isEmpty()));
        piece->setObjectName(QStringLiteral("detail%1").arg(i));
        wrap->addWidget(piece);
    }

    m_box = new FileDragBox(entry.file, entry.name(), BackupPage::backupAccent(), Glyphs::folderZip,
                            {.format = FileFormat::zip(), .hint = entry.dateLabel(), .extra = details, .dense = true});
    m_box->setObjectName(QStringLiteral("fileBox"));

    m_restore = ButtonBuilders::iconButton(Glyphs::restartAlt, QStringLiteral("بازیابی این نسخه"),
                                           [] { return BackupPage::restoreAccent(); });
    m_restore->setObjectName(QStringLiteral("restore"));
    m_restore->setEnabled(!busy);
    connect(m_restore, &QAbstractButton::clicked, this, [onRestore] {
        if (onRestore) onRestore();
    });
    m_delete = ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف"),
                                          [] { return LedgerTones::of().danger(); });
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setEnabled(!busy);
    connect(m_delete, &QAbstractButton::clicked, this, [onDelete] {
        if (onDelete) onDelete();
    });

    if (narrow) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(6);
        auto* first = new QHBoxLayout;
        first->addWidget(badge);
        first->addStretch(1);
        first->addWidget(m_restore);
        first->addWidget(m_delete);
        column->addLayout(first);
        column->addWidget(m_box);
        return;
    }
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(10);
    auto* badgeColumn = new QWidget;
    badgeColumn->setFixedWidth(kBrBadgeColumn);
    auto* badgeLine = new QHBoxLayout(badgeColumn);
    badgeLine->setContentsMargins(0, 0, 0, 0);
    badgeLine->addWidget(badge);
    badgeLine->addStretch(1);
    line->addWidget(badgeColumn);
    line->addWidget(m_box, 1);
    line->addWidget(m_restore);
    line->addWidget(m_delete);
}

#include "moc_BackupRow.cpp"
