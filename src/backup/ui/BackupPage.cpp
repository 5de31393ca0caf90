#include "backup/ui/BackupPage.h"

#include "auth/UserService.h"
#include "auth/ui/ServerDialogSeams.h"
#include "backup/BackupArchive.h"
#include "backup/RestoreService.h"
#include "backup/ui/BackupRow.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "platform/Clock.h"
#include "platform/DesktopShell.h"
#include "platform/FileSystem.h"
#include "storage/StorageService.h"
#include "widgets/BusyLayer.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FailureText.h"
#include "widgets/FileDragBox.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/RainbowSuccessDialog.h"
#include "widgets/ShortcutLabel.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorosignal.h>
#include <cmath>

namespace {

QColor bpPick(QRgb dark, QRgb light) {
    return Database::themedAccent(QColor::fromRgba(dark), QColor::fromRgba(light));
}

// The system's dialog, opened without a nested event loop so that nothing
// else waits on it.
QCoro::Task<QString> bpDefaultChooser(QWidget* context) {
    QPointer<QFileDialog> dialog =
        new QFileDialog(context, QStringLiteral("انتخاب فایل پشتیبان"), QString(), QStringLiteral("ZIP (*.zip)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    QString chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    if (dialog) dialog->deleteLater();
    co_return chosen;
}

// A panel of the page: a rounded card with its head and a body.
class BpPanel final : public QFrame {
  public:
    BpPanel(const QColor& tone, const QString& name) {
        setObjectName(name);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                          .arg(name, ElementStyle::hexWithAlpha(tone, 10), ElementStyle::hexWithAlpha(tone, 50)));
    }
};

// The file's name as a block of plain text in a fixed-width font.
TextBlock* bpFileName(const QString& name) {
    auto* block = new TextBlock(name);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    block->setTextFont(font);
    block->setLayoutDirection(Qt::LeftToRight);
    block->setObjectName(QStringLiteral("fileName"));
    return block;
}

// The drop zone at a hover level from 0 (resting) to 1 (files over it).
QString bpZoneStyle(double level) {
    const QColor tone = BackupPage::restoreAccent();
    return QStringLiteral("#dropZone { background: %1; border: %2px dashed %3; border-radius: 14px; }")
        .arg(ElementStyle::hexWithAlpha(tone, 12 + int(std::lround(28 * level))))
        .arg(level > 0.5 ? 2 : 1)
        .arg(ElementStyle::hexWithAlpha(tone, 80 + int(std::lround(150 * level))));
}

} // namespace

// ---- drop zone ----

BackupDropZone::BackupDropZone(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    setObjectName(QStringLiteral("dropZone"));
}

void BackupDropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    emit entered();
}

void BackupDropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void BackupDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    emit left();
}

void BackupDropZone::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    emit dropped(event->mimeData()->urls());
}

// ---- colours and texts ----

QColor BackupPage::backupAccent() { return bpPick(kBackupAccentDark, kBackupAccentLight); }
QColor BackupPage::restoreAccent() { return bpPick(kRestoreAccentDark, kRestoreAccentLight); }
QColor BackupPage::backupButtonColor() { return bpPick(kBackupButtonDark, kBackupButtonLight); }

QString BackupPage::storageLabel(StorageKind kind) {
    return kind == StorageKind::postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("فایل‌های محلی");
}

BackupPage::Status BackupPage::statusOf(std::int64_t lastBackupAt, bool due, int days) {
    if (lastBackupAt <= 0)
        return {QStringLiteral("هیچ پشتیبانی گرفته نشده"),
                QStringLiteral("یک نسخه پشتیبان بسازید تا اطلاعات شما در امان باشد."), true};
    const QString upToDate = QStringLiteral("اطلاعات شما به‌روز است.");
    if (days > 0)
        return {QStringLiteral("آخرین پشتیبان ") + AmountText::localizeDigits(QString::number(days)) +
                    QStringLiteral(" روز پیش"),
                due ? QStringLiteral("بیش از یک روز گذشته — بهتر است نسخه تازه‌ای بسازید.") : upToDate, due};
    return {QStringLiteral("پشتیبان امروز گرفته شده"), upToDate, due};
}

BackupPage::ZipChooser& BackupPage::chooseZipFile() {
    static ZipChooser chooser = bpDefaultChooser;
    return chooser;
}

// ---- page ----

BackupPage::BackupPage(QWidget* parent) : QWidget(parent), m_alive(std::make_shared<bool>(true)) {
    setObjectName(QStringLiteral("BackupPage"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    m_allowed = UserService::can(QStringLiteral("tool.backup"));
    m_filter = StorageService::storageCTRL().kind();
    m_narrow = LedgerUi::isPhoneWidth(width());
    build();
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("lastBackupAt")) refreshStatus();
    });
}

BackupPage::~BackupPage() { *m_alive = false; }

void BackupPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title bar.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 12, 8);
    auto* back = new AppBackButton(backupAccent(), [this] {
        if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() == this) nav->pop();
    });
    back->setToolTip(QStringLiteral("بازگشت"));
    barLine->addWidget(back);
    barLine->addWidget(new IconBox(Glyphs::backup, backupAccent(), {.box = 24, .glyphSize = 22}));
    TextBlock* title = TextBuilders::text(QStringLiteral("پشتیبان‌گیری و بازیابی"), 18, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    title->setColor(backupAccent());
    barLine->addWidget(title, 1);
    outer->addWidget(bar);

    if (!m_allowed) {
        auto* refusal = new QWidget;
        refusal->setObjectName(QStringLiteral("notAllowed"));
        auto* column = new QVBoxLayout(refusal);
        column->setContentsMargins(24, 24, 24, 24);
        TextBlock* words =
            TextBuilders::text(QStringLiteral("شما به پشتیبان‌گیری و بازیابی دسترسی ندارید."), 14);
        words->setHorizontalAlignment(Qt::AlignHCenter);
        column->addStretch(1);
        column->addWidget(new IconBox(Glyphs::lock, LedgerTones::of().warning(), {.box = 40, .glyphSize = 36}), 0,
                          Qt::AlignHCenter);
        column->addWidget(words);
        column->addStretch(1);
        outer->addWidget(refusal, 1);
        m_loading = false;
        return;
    }

    PageKit::Column column = PageKit::centredColumn(900);
    m_scroll = column.scroll;
    m_scroll->setObjectName(QStringLiteral("backupBody"));
    m_column = column.layout;
    m_column->setSpacing(14);
    outer->addWidget(m_scroll, 1);

    m_overlay = new BusyLayer(this, QStringLiteral("backupBusy"));
    auto* overlayColumn = new QVBoxLayout(m_overlay);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("backupBusyCard"));
    card->setStyleSheet(QStringLiteral("#backupBusyCard{background:%1;border-radius:16px;}")
                            .arg(palette().color(QPalette::Window).name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 20, 24, 20);
    cardColumn->setSpacing(10);
    m_overlayBar = new QProgressBar;
    m_overlayBar->setObjectName(QStringLiteral("backupBusyBar"));
    m_overlayBar->setTextVisible(false);
    m_overlayBar->setFixedHeight(6);
    cardColumn->addWidget(m_overlayBar);
    m_overlayText = TextBuilders::themedText(QString(), 13, QFont::Medium, &TextBuilders::themeText, Qt::AlignHCenter);
    m_overlayText->setObjectName(QStringLiteral("backupBusyText"));
    cardColumn->addWidget(m_overlayText);
    m_overlayPercent = TextBuilders::themedText(QString(), 15, QFont::Bold, &TextBuilders::themeText, Qt::AlignHCenter);
    m_overlayPercent->setObjectName(QStringLiteral("backupBusyPercent"));
    cardColumn->addWidget(m_overlayPercent);
    card->setMinimumWidth(240);
    card->setMaximumWidth(340);
    overlayColumn->addStretch(1);
    overlayColumn->addWidget(card, 0, Qt::AlignHCenter);
    overlayColumn->addStretch(1);
    m_overlay->hide();

    rebuildList();
}

void BackupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started || !m_allowed) return;
    m_started = true;
    reload();
}

void BackupPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_overlay) m_overlay->setGeometry(rect());
    const bool narrow = LedgerUi::isPhoneWidth(width());
    if (narrow != m_narrow && m_allowed) {
        m_narrow = narrow;
        rebuildList();
    }
}

QWidget* BackupPage::panel(const QString& name, char32_t icon, const QColor& tone, const QString& title,
                           const QString& subtitle, QVBoxLayout** body, QWidget* side) {
    auto* frame = new BpPanel(tone, name);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    QHBoxLayout* head = PageKit::sectionHead(icon, tone, title, subtitle);
    if (side) head->addWidget(side, 0, Qt::AlignVCenter);
    column->addLayout(head);
    *body = column;
    return frame;
}

QWidget* BackupPage::statusCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("statusCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    m_statusBody = nullptr;
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    m_status = card;
    refreshStatus();
    return card;
}

void BackupPage::refreshStatus() {
    if (!m_status) return;
    // The controller's field, which the card follows, read against the clock.
    const std::int64_t last = Database::mainCTRL().lastBackupAt();
    const std::int64_t now = Clock::current().nowMillis();
    const Status status =
        statusOf(last, BackupService::isBackupDue(last, now), BackupService::daysSinceLastBackup(last, now));
    const LedgerTones tones = LedgerTones::of();
    const QColor tone = status.warning ? tones.warning() : tones.inflow();
    m_status->setProperty("warning", status.warning);
    m_status->setStyleSheet(QStringLiteral("#statusCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                                .arg(ElementStyle::hexWithAlpha(tone, 28), ElementStyle::hexWithAlpha(tone, 90)));
    auto* line = static_cast<QHBoxLayout*>(m_status->layout());
    // Nothing in the card takes a press, so its parts can go at once.
    while (QLayoutItem* item = line->takeAt(0)) {
        if (QLayout* inner = item->layout())
            while (QLayoutItem* part = inner->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        delete item->widget();
        delete item;
    }
    line->addWidget(new IconBox(status.warning ? Glyphs::warning : Glyphs::checkCircle, tone,
                                {.box = 40, .glyphSize = 26, .tintAlpha = 40, .radius = 12}),
                    0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    TextBlock* headline = TextBuilders::text(status.headline, 16, QFont::Bold);
    headline->setObjectName(QStringLiteral("statusHeadline"));
    headline->setColor(tone);
    texts->addWidget(headline);
    TextBlock* second = TextBuilders::text(status.line, 13);
    second->setObjectName(QStringLiteral("statusLine"));
    texts->addWidget(second);
    line->addLayout(texts, 1);
}

QWidget* BackupPage::backupPanel() {
    QVBoxLayout* body = nullptr;
    QWidget* frame = panel(QStringLiteral("backupPanel"), Glyphs::backup, backupAccent(), QStringLiteral("ساخت پشتیبان"),
                           QStringLiteral("یک فایل zip از همه بخش‌های این شماره"), &body);
    m_backupButton = ButtonBuilders::filledButton(QString(), backupButtonColor());
    m_backupButton->setObjectName(QStringLiteral("createBackup"));
    m_backupButton->setAccessibleName(QStringLiteral("ساخت فایل پشتیبان جدید"));
    auto* inside = new QHBoxLayout(m_backupButton);
    inside->setContentsMargins(18, 10, 18, 10);
    inside->addStretch(1);
    inside->addWidget(new ShortcutLabel(QStringLiteral("ساخت فایل پشتیبان جدید"), QStringLiteral("S"), {}, true));
    inside->addStretch(1);
    m_backupButton->setMinimumHeight(46);
    m_backupButton->setEnabled(!m_busy);
    connect(m_backupButton, &QPushButton::clicked, this, [this] { _createBackup(); });
    body->addWidget(m_backupButton);
    if (!m_lastBackup.isEmpty()) {
        auto* box = new FileDragBox(m_lastBackup, QFileInfo(m_lastBackup).fileName(), backupAccent(), Glyphs::folderZip,
                                    {.format = FileFormat::zip(),
                                     .hint = m_narrow ? QStringLiteral("پشتیبان ساخته شد")
                                                      : QStringLiteral("برای ذخیره در جای دیگر، این فایل را بکشید و رها کنید")});
        box->setObjectName(QStringLiteral("lastBackupBox"));
        body->addWidget(box);
    }
    return frame;
}

QWidget* BackupPage::restorePanel() {
    QVBoxLayout* body = nullptr;
    QWidget* frame = panel(QStringLiteral("restorePanel"), Glyphs::restartAlt, restoreAccent(), QStringLiteral("بازیابی از فایل"),
                           QStringLiteral("اطلاعات فعلی با محتوای فایل جایگزین می‌شود"), &body);
    m_pickButtons.clear();
    m_dropZone = nullptr;
    m_dropText = nullptr;
    m_dropIcon = nullptr;
    if (m_narrow) {
        QPushButton* pick = ButtonBuilders::outlinedButton(QStringLiteral("انتخاب فایل پشتیبان"), restoreAccent());
        pick->setObjectName(QStringLiteral("pickFile"));
        connect(pick, &QPushButton::clicked, this, [this] { _pickAndRestore(); });
        m_pickButtons << pick;
        body->addWidget(pick);
    } else {
        m_dropZone = new BackupDropZone;
        m_dropZone->setAttribute(Qt::WA_StyledBackground);
        auto* zone = new QVBoxLayout(m_dropZone);
        zone->setContentsMargins(16, 18, 16, 18);
        zone->setSpacing(8);
        auto* icon = new IconBox(Glyphs::upload, restoreAccent(), {.box = 40, .glyphSize = 36});
        m_dropIcon = icon;
        zone->addWidget(icon, 0, Qt::AlignHCenter);
        m_dropText = TextBuilders::text(QString(), 13.5, QFont::DemiBold);
        m_dropText->setObjectName(QStringLiteral("dropText"));
        m_dropText->setHorizontalAlignment(Qt::AlignHCenter);
        m_dropText->setColor(restoreAccent());
        zone->addWidget(m_dropText);
        QPushButton* pick = ButtonBuilders::outlinedButton(QStringLiteral("انتخاب فایل از سیستم"), restoreAccent());
        pick->setObjectName(QStringLiteral("pickFile"));
        connect(pick, &QPushButton::clicked, this, [this] { _pickAndRestore(); });
        m_pickButtons << pick;
        zone->addWidget(pick, 0, Qt::AlignHCenter);
        // The tint and the border grow while files hover, over 150 ms.
        auto* level = new QVariantAnimation(m_dropZone);
        level->setObjectName(QStringLiteral("dropLevel"));
        level->setDuration(150);
        level->setStartValue(0.0);
        level->setEndValue(0.0);
        m_dropZone->setStyleSheet(bpZoneStyle(0.0));
        connect(level, &QVariantAnimation::valueChanged, m_dropZone,
                [zoneWidget = m_dropZone](const QVariant& v) { zoneWidget->setStyleSheet(bpZoneStyle(v.toDouble())); });
        connect(m_dropZone, &BackupDropZone::entered, this, [this] {
            m_dragging = true;
            refreshDrop();
        });
        connect(m_dropZone, &BackupDropZone::left, this, [this] {
            m_dragging = false;
            refreshDrop();
        });
        connect(m_dropZone, &BackupDropZone::dropped, this, [this](const QList<QUrl>& urls) { dropFiles(urls); });
        body->addWidget(m_dropZone);
        refreshDrop();
    }
    for (QPushButton* button : m_pickButtons) button->setEnabled(!m_busy);
    return frame;
}

void BackupPage::refreshDrop() {
    if (!m_dropZone) return;
    m_dropText->setText(m_dragging ? QStringLiteral("رها کنید تا بازیابی شود")
                                   : QStringLiteral("فایل پشتیبان (zip) را اینجا بکشید و رها کنید"));
    auto* icon = static_cast<IconBox*>(m_dropIcon);
    // The icon changes with the hover; the tint follows in 150 ms.
    auto* level = m_dropZone->findChild<QVariantAnimation*>(QStringLiteral("dropLevel"));
    const double from = level->currentValue().isValid() ? level->currentValue().toDouble() : 0.0;
    const double to = m_dragging ? 1.0 : 0.0;
    level->stop();
    level->setStartValue(from);
    level->setEndValue(to);
    level->start();
    if (icon) {
        auto* replacement = new IconBox(m_dragging ? Glyphs::folderZip : Glyphs::upload, restoreAccent(),
                                        {.box = 40, .glyphSize = 36});
        delete m_dropZone->layout()->replaceWidget(icon, replacement);
        icon->deleteLater();
        m_dropIcon = replacement;
    }
}

QWidget* BackupPage::listPanel() {
    QVBoxLayout* body = nullptr;
    const std::vector<BackupEntry> list = shown();
    auto* count = new LedgerPill(QStringLiteral("تعداد"), AmountText::formatShown(static_cast<long long>(list.size())),
                                 QString(), backupAccent());
    count->setObjectName(QStringLiteral("countPill"));
    QWidget* frame = panel(QStringLiteral("listPanel"), Glyphs::viewList, backupAccent(), QStringLiteral("پشتیبان‌های ذخیره شده"),
                           QStringLiteral("فقط نسخه‌های همین شماره نمایش داده می‌شود"), &body, count);
    m_listBody = body;

    if (selectorShown()) {
        auto* selector = new QWidget;
        selector->setObjectName(QStringLiteral("storageSelector"));
        auto* line = new QHBoxLayout(selector);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        struct Choice {
            std::optional<StorageKind> kind;
            QString label;
            char32_t icon;
            const char* name;
        };
        const Choice choices[] = {{StorageKind::postgres, QStringLiteral("PostgreSQL"), Glyphs::dns, "filterPostgres"},
                                  {StorageKind::files, storageLabel(StorageKind::files), Glyphs::folderOpen, "filterFiles"},
                                  {std::nullopt, QStringLiteral("همه"), Glyphs::viewList, "filterAll"}};
        for (const Choice& choice : choices) {
            const bool on = choice.kind == m_filter;
            QPushButton* segment = on ? ButtonBuilders::filledButton(choice.label, backupAccent())
                                      : ButtonBuilders::outlinedButton(choice.label, backupAccent());
            segment->setObjectName(QString::fromLatin1(choice.name));
            segment->setCheckable(true);
            segment->setChecked(on);
            if (!m_narrow)
                segment->setIcon(ElementStyle::glyphIcon(choice.icon, on ? Database::onColor(backupAccent()) : backupAccent(), 16));
            const std::optional<StorageKind> kind = choice.kind;
            connect(segment, &QPushButton::clicked, this, [this, kind] { setFilter(kind); });
            line->addWidget(segment, m_narrow ? 1 : 0);
        }
        if (!m_narrow) line->addStretch(1);
        body->addWidget(selector);
    }

    if (m_loading) {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("listLoading"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedHeight(4);
        body->addWidget(spinner);
    } else if (list.empty()) {
        TextBlock* none = TextBuilders::mutedText(
            m_filter ? QStringLiteral("هنوز پشتیبانی از ") + storageLabel(*m_filter) + QStringLiteral(" ساخته نشده است")
                     : QStringLiteral("هنوز پشتیبانی ساخته نشده است"),
            13);
        none->setObjectName(QStringLiteral("emptyList"));
        none->setHorizontalAlignment(Qt::AlignHCenter);
        body->addWidget(none);
    } else {
        int position = 0;
        for (const BackupEntry& entry : list) {
            const BackupEntry copy = entry;
            body->addWidget(new BackupRow(
                entry, position++, m_busy, m_narrow, [this, copy] { _confirmAndRestore(copy.file); },
                [this, copy] { _delete(copy); }));
        }
    }
    return frame;
}

void BackupPage::rebuildList() {
    if (!m_column) return;
    m_status = nullptr;
    PageKit::clearLayout(m_column);
    m_column->addWidget(statusCard());
    m_column->addWidget(backupPanel());
    m_column->addWidget(restorePanel());
    m_column->addWidget(listPanel());
    m_column->addStretch(1);
    refreshBusy();
}

std::vector<BackupEntry> BackupPage::shown() const {
    if (!m_filter) return m_entries;
    std::vector<BackupEntry> kept;
    for (const BackupEntry& entry : m_entries)
        if (entry.storage == *m_filter) kept.push_back(entry);
    return kept;
}

bool BackupPage::selectorShown() const {
    if (StorageService::storageCTRL().kind() == StorageKind::postgres) return true;
    for (const BackupEntry& entry : m_entries)
        if (entry.storage != m_entries.front().storage) return true;
    return false;
}

void BackupPage::setFilter(std::optional<StorageKind> filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    rebuildList();
}

void BackupPage::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    refreshBusy();
}

void BackupPage::setProgress(std::optional<BackupProgress> progress) {
    m_progress = std::move(progress);
    refreshBusy();
}

void BackupPage::refreshBusy() {
    if (!m_overlay) return;
    if (m_backupButton) m_backupButton->setEnabled(!m_busy);
    for (QPushButton* button : m_pickButtons) button->setEnabled(!m_busy);
    for (BackupRow* row : findChildren<BackupRow*>()) {
        row->restoreButton()->setEnabled(!m_busy);
        row->deleteButton()->setEnabled(!m_busy);
    }
    if (m_progress) {
        m_overlayBar->setRange(0, 1000);
        m_overlayBar->setValue(int(std::lround(std::clamp(m_progress->fraction, 0.0, 1.0) * 1000)));
        m_overlayText->setText(m_progress->message);
        m_overlayPercent->setText(AmountText::percentShown(QString::number(m_progress->percent())));
        m_overlayPercent->show();
    } else {
        m_overlayBar->setRange(0, 0);
        m_overlayText->setText(QStringLiteral("لطفاً صبر کنید ..."));
        m_overlayPercent->setText(QString());
        m_overlayPercent->hide();
    }
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(m_busy);
    if (m_busy) m_overlay->raise();
}

void BackupPage::toast(const QString& title, const QString& text) {
    if (text.isEmpty())
        GlassToast::showGlassToast(title, {.context = this, .kind = GlassToastKind::error});
    else
        GlassToast::showGlassToast(text, {.caption = title, .context = this, .kind = GlassToastKind::error});
}

void BackupPage::dropFiles(const QList<QUrl>& urls) {
    m_dragging = false;
    refreshDrop();
    // One restore at a time: a drop over the busy page starts nothing.
    if (m_busy) return;
    QString chosen;
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        if (path.toLower().endsWith(QLatin1String(".zip"))) {
            chosen = path;
            break;
        }
    }
    if (chosen.isEmpty()) {
        toast(QStringLiteral("فایل نامعتبر"), QStringLiteral("فقط فایل zip پشتیبان پذیرفته می‌شود"));
        return;
    }
    // The question opens once the drop has finished and the frame is drawn.
    QTimer::singleShot(0, this, [this, chosen] { _confirmAndRestore(chosen); });
}

void BackupPage::reload() {
    const int turn = ++m_listTurn;
    std::optional<std::vector<BackupEntry>> known;
    try {
        known = BackupService::listKnownBackups();
    } catch (...) {
        // A folder that cannot be listed shows as no backups.
        known.emplace();
    }
    if (known) {
        showListed(std::move(*known));
        return;
    }
    listInBackground(turn);
}

QCoro::Task<void> BackupPage::listInBackground(int turn) {
    QPointer<BackupPage> self(this);
    std::vector<BackupEntry> listed;
    try {
        QCoro::Task<std::vector<BackupEntry>> listing = BackupService::listBackupsInBackground();
        listed = co_await std::move(listing);
    } catch (...) {
    }
    if (!self || turn != m_listTurn) co_return;
    showListed(std::move(listed));
}

void BackupPage::showListed(std::vector<BackupEntry> listed) {
    m_entries = std::move(listed);
    m_loading = false;
    rebuildList();
}

QCoro::Task<void> BackupPage::_createBackup() {
    if (m_busy || !m_allowed) co_return;
    QPointer<BackupPage> self(this);
    m_progress.reset();
    setBusy(true);
    QString failure;
    try {
        std::function<void(const BackupProgress&)> onProgress = [self](const BackupProgress& progress) {
            if (self) self->setProgress(progress);
        };
        QCoro::Task<QString> making = BackupService::createBackup(BackupKind::manual, onProgress);
        const QString file = co_await std::move(making);
        if (!self) co_return;
        m_lastBackup = file;
        reload();
        if (!self) co_return;
        const qint64 length = QFileInfo(file).size();
        QPushButton* folder = AppDialogShell::textButton(QStringLiteral("نمایش در پوشه"), backupAccent());
        folder->setObjectName(QStringLiteral("showInFolder"));
        connect(folder, &QPushButton::clicked, folder, [file] {
            DesktopShell::current().openLocalUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
        });
        const QString size =
            AmountText::localizeDigits(QString::number(std::llround(double(length) / 1024.0))) + QStringLiteral(" کیلوبایت");
        QCoro::Task<void> told = RainbowSuccessDialog::showRainbowSuccessDialog(
            this, QStringLiteral("پشتیبان با موفقیت ساخته شد"), BackupArchive::shownName(QFileInfo(file).fileName()), size,
            {.extraActions = {folder}, .filePath = file});
        co_await std::move(told);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self) co_return;
    if (!failure.isNull()) {
        // The list shows what is on disk, whatever the failure left.
        reload();
        toast(QStringLiteral("خطا در ساخت پشتیبان"), failure);
    }
    m_progress.reset();
    setBusy(false);
}

QCoro::Task<void> BackupPage::_pickAndRestore() {
    if (m_busy || !m_allowed) co_return;
    if (!chooseZipFile()) co_return;
    QPointer<BackupPage> self(this);
    QCoro::Task<QString> choosing = chooseZipFile()(this);
    const QString file = co_await std::move(choosing);
    if (!self || file.isEmpty()) co_return;
    co_await _confirmAndRestore(file);
}

QCoro::Task<void> BackupPage::_confirmAndRestore(QString file) {
    if (m_busy || !m_allowed) co_return;
    QPointer<BackupPage> self(this);
    const LedgerTones tones = LedgerTones::of();

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("restoreQuestion"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(TextBuilders::text(QStringLiteral("تمام اطلاعات فعلی با محتوای این فایل جایگزین می‌شود."), 14));
    TextBlock* note = TextBuilders::text(QStringLiteral("پیش از جایگزینی، یک نسخه پشتیبان از وضعیت فعلی گرفته می‌شود تا در "
                                                        "صورت نیاز بتوانید برگردید."),
                                         13);
    note->setColor(tones.inflow());
    column->addWidget(note);
    column->addWidget(bpFileName(QFileInfo(file).fileName()));
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), restoreAccent());
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, false); });
    QPushButton* yes = AppDialogShell::filledButton(QStringLiteral("بازیابی کن"), QColor::fromRgba(kRestoreConfirmFill));
    yes->setObjectName(QStringLiteral("confirm"));
    connect(yes, &QPushButton::clicked, body, [body] { AppDialog::close(body, true); });
    AppDialogShellOptions shell;
    shell.actions = QList<QWidget*>{cancel, yes};
    QCoro::Task<std::optional<bool>> asking = AppDialog::showAppDialog<bool>(
        this, restoreAccent(), Glyphs::restartAlt, QStringLiteral("بازیابی اطلاعات"), body, shell);
    const std::optional<bool> answer = co_await std::move(asking);
    if (!self || !answer.value_or(false) || m_busy) co_return;

    m_progress.reset();
    setBusy(true);
    const QPointer<QWidget> window(this->window());
    QString failure;
    try {
        RestoreService::PasswordCallback askPassword = [self]() -> QCoro::Task<std::optional<QString>> {
            if (!self) co_return std::nullopt;
            BooksPasswordOptions options;
            options.message = QStringLiteral("این پشتیبان از اطلاعات رمزگذاری‌شده گرفته شده است. رمز دفتر در زمان "
                                             "پشتیبان‌گیری را وارد کنید.");
            options.remember = false;
            QCoro::Task<std::optional<BooksPasswordEntry>> asked = BooksPasswordDialog::askBooksPassword(
                self, QStringLiteral("بازیابی"), QStringLiteral("رمز این پشتیبان"), options);
            const std::optional<BooksPasswordEntry> entry = co_await std::move(asked);
            if (!self || !entry) co_return std::nullopt;
            co_return entry->password;
        };
        QCoro::Task<QString> restoring = RestoreService::restoreFromZip(file, askPassword);
        const QString restorePoint = co_await std::move(restoring);
        const QString done = QStringLiteral("بازیابی با موفقیت انجام شد");
        const QString updated = QStringLiteral("همه بخش‌های برنامه با اطلاعات این نسخه به‌روز شدند.");
        // A restore that signed the user out took the page away with it:
        // the success is told over the window instead.
        if (!self || isHidden()) {
            if (window)
                GlassToast::showGlassToast(
                    updated, {.caption = done, .context = window, .kind = GlassToastKind::success});
            co_return;
        }
        reload();
        if (!self) co_return;
        QCoro::Task<void> told = RainbowSuccessDialog::showRainbowSuccessDialog(
            this, done, updated,
            QStringLiteral("نقطه بازگشت: ") + BackupArchive::shownName(QFileInfo(restorePoint).fileName()));
        co_await std::move(told);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self) co_return;
    if (!failure.isNull()) {
        // The list shows what is on disk, whatever the failure left.
        reload();
        toast(QStringLiteral("خطا در بازیابی"), failure);
    }
    setBusy(false);
}

QCoro::Task<void> BackupPage::_delete(BackupEntry entry) {
    if (m_busy || !m_allowed) co_return;
    QPointer<BackupPage> self(this);
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(this, backupAccent(), Glyphs::deleteIcon,
                                                            QStringLiteral("حذف پشتیبان"), entry.name(),
                                                            QStringLiteral("حذف"), options);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) co_return;
    try {
        BackupService::deleteBackup(entry.file);
    } catch (...) {
        // The list shows what is left either way.
    }
    reload();
}

#include "moc_BackupPage.cpp"
