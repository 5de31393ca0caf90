#include "server/ui/PgSetupWizard.h"

#include "platform/ElevatedRun.h"
#include "platform/FileChooser.h"
#include "server/ui/ViewerFrame.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ViewerAllowed.h"
#include "widgets/WrapLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QColor pswPrimary() { return AppTheme::current().primary(); }
QColor pswGreen() { return LedgerTones::of().inflow(); }

char32_t pswStepIcon(PgSetupStep step) {
    switch (step) {
    case PgSetupStep::check: return Glyphs::checklist;
    case PgSetupStep::version: return Glyphs::search;
    case PgSetupStep::download: return Glyphs::cloudDownload;
    case PgSetupStep::install: return Glyphs::settings;
    case PgSetupStep::start: return Glyphs::dns;
    case PgSetupStep::account: return Glyphs::manageAccounts;
    }
    return Glyphs::info;
}

void pswIconButton(QPushButton* button, char32_t icon, const QColor& colour) {
    button->setIcon(ElementStyle::glyphIcon(icon, colour, 18));
}

} // namespace

// A step's row.

_StepTile::_StepTile(PgSetupStep step, QWidget* parent)
    : QWidget(parent), m_step(step), m_mark(new QLabel), m_ring(new BusyRing(20, 2.4, pswPrimary())),
      m_title(new TextBlock), m_detail(new TextBlock), m_bar(new QProgressBar) {
    setObjectName(QStringLiteral("step_%1").arg(int(step)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* markBox = new QWidget;
    markBox->setFixedSize(24, 24);
    auto* markLayout = new QHBoxLayout(markBox);
    markLayout->setContentsMargins(0, 0, 0, 0);
    m_mark->setFont(ElementStyle::iconFont(22));
    m_mark->setAlignment(Qt::AlignCenter);
    m_mark->setTextFormat(Qt::PlainText);
    markLayout->addWidget(m_mark);
    markLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    row->addWidget(markBox, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    m_title->setText(QString::number(int(step) + 1) + QStringLiteral(". ") + PgSetup::stepLabel(step));
    column->addWidget(m_title);
    m_detail->setObjectName(QStringLiteral("stepDetail"));
    m_detail->setTextFont(ElementStyle::font(12));
    column->addWidget(m_detail);
    m_bar->setObjectName(QStringLiteral("stepBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    column->addWidget(m_bar);
    row->addLayout(column, 1);
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { paintState(); });
    paintState();
}

void _StepTile::setState(const StepState& state) {
    m_state = state;
    paintState();
}

QString _StepTile::titleText() const { return m_title->text(); }
QString _StepTile::detailText() const { return m_detail->text(); }
bool _StepTile::barShown() const { return !m_bar->isHidden(); }

void _StepTile::paintState() {
    const AppTheme& theme = AppTheme::current();
    const StepStatus status = m_state.status;
    QColor titleColour = theme.text();
    char32_t mark = pswStepIcon(m_step);
    QColor markColour = theme.outline();
    switch (status) {
    case StepStatus::waiting: titleColour = theme.outline(); break;
    case StepStatus::running: titleColour = theme.primary(); break;
    case StepStatus::done:
        mark = Glyphs::checkCircle;
        markColour = pswGreen();
        break;
    case StepStatus::failed:
        mark = Glyphs::error;
        markColour = theme.error();
        titleColour = theme.error();
        break;
    case StepStatus::skipped:
        mark = Glyphs::remove;
        titleColour = theme.hint();
        break;
    }
    const bool running = status == StepStatus::running;
    m_ring->setVisible(running);
    m_ring->setColour(theme.primary());
    m_mark->setVisible(!running);
    m_mark->setFont(ElementStyle::iconFont(22, status == StepStatus::done || status == StepStatus::failed ? 700 : 400));
    m_mark->setText(ElementStyle::glyph(mark));
    m_mark->setStyleSheet(QStringLiteral("color:%1;").arg(markColour.name()));
    m_title->setTextFont(ElementStyle::font(14, running ? QFont::Bold : QFont::Medium));
    m_title->setColor(titleColour);
    m_detail->setText(m_state.detail);
    m_detail->setVisible(!m_state.detail.isEmpty());
    m_detail->setColor(status == StepStatus::failed ? theme.error() : theme.hint());
    const bool bar = running && (m_step == PgSetupStep::download || m_step == PgSetupStep::install ||
                                 m_state.progress.has_value());
    m_bar->setVisible(bar);
    if (m_state.progress) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(qRound(*m_state.progress * 1000));
    } else {
        m_bar->setRange(0, 0);
    }
    m_bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px;}"
                                        "QProgressBar::chunk{background:%2;border-radius:2px;}")
                             .arg(ElementStyle::hexWithAlpha(theme.primary(), 40), theme.primary().name()));
}

// The wizard.

PgSetupWizard::PgSetupWizard(std::shared_ptr<PgSetupJob> job, QWidget* parent)
    : QWidget(parent), m_job(std::move(job)) {
    setObjectName(QStringLiteral("pgSetupWizard"));
    setLayoutDirection(Qt::RightToLeft);
    viewerEditableScreen(this);
    const AppTheme& theme = AppTheme::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Where no installer can run, the wizard says so first and only looks
    // for a server already running here.
    const bool installs = m_job->canInstall;
    TextBlock* intro = TextBuilders::mutedText(
        installs ? QStringLiteral("آخرین نسخه از منبع رسمی PostgreSQL دانلود و نصب می‌شود و توینل حساب خودش را روی آن "
                                  "می‌سازد؛ نیازی به وارد کردن نام کاربری یا رمز نیست.")
                 : ElevatedRun::notAvailableText() +
                       QStringLiteral(" اگر PostgreSQL روی همین کامپیوتر نصب و روشن باشد، توینل آن را پیدا می‌کند و به "
                                      "کار می‌گیرد."),
        13);
    intro->setObjectName(QStringLiteral("wizardIntro"));
    column->addWidget(intro);

    for (PgSetupStep step : PgSetup::steps) {
        auto* tile = new _StepTile(step);
        if (!installs && step != PgSetupStep::check) tile->hide();
        m_tiles << tile;
        column->addWidget(tile);
    }

    if (!installs) {
        auto* manual = new QFrame;
        manual->setObjectName(QStringLiteral("manualNote"));
        manual->setStyleSheet(QStringLiteral("QFrame#manualNote{background:%1;border-radius:12px;}")
                                  .arg(ElementStyle::hexWithAlpha(theme.primary(), 28)));
        auto* manualColumn = new QVBoxLayout(manual);
        manualColumn->setContentsMargins(14, 12, 14, 12);
        m_manualText = TextBuilders::text(
            PgSetup::manualInstallText(PgSetup::hostOs()) +
                QStringLiteral("؛ سپس «جستجوی دوباره» را بزنید. سروری را که روی کامپیوتر دیگری است «جستجوی خودکار "
                               "سرور» در بخش اتصال پیدا می‌کند، یا نشانی آن را در همان‌جا بنویسید."),
            13);
        m_manualText->setObjectName(QStringLiteral("manualText"));
        manualColumn->addWidget(m_manualText);
        m_manualNote = manual;
        column->addWidget(manual);
    }

    auto* note = new QFrame;
    note->setObjectName(QStringLiteral("existingNote"));
    note->setStyleSheet(
        QStringLiteral("QFrame#existingNote{background:%1;border-radius:12px;}").arg(ElementStyle::hexWithAlpha(theme.primary(), 28)));
    auto* noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(14, 12, 14, 12);
    m_existingText = TextBuilders::text(QString(), 13);
    m_existingText->setObjectName(QStringLiteral("existingText"));
    noteColumn->addWidget(m_existingText);
    m_existingNote = note;
    column->addWidget(note);

    auto* errorBox = new QFrame;
    errorBox->setObjectName(QStringLiteral("errorBox"));
    const QColor errorContainer = theme.isDark() ? QColor(0xFF93000A) : QColor(0xFFFFDAD6);
    errorBox->setStyleSheet(
        QStringLiteral("QFrame#errorBox{background:%1;border-radius:12px;}").arg(errorContainer.name()));
    auto* errorColumn = new QVBoxLayout(errorBox);
    errorColumn->setContentsMargins(14, 12, 14, 12);
    errorColumn->setSpacing(6);
    auto* errorRow = new QHBoxLayout;
    errorRow->setSpacing(10);
    m_errorIcon = new QLabel(ElementStyle::glyph(Glyphs::error));
    m_errorIcon->setFont(ElementStyle::iconFont(20));
    const QColor onError = theme.isDark() ? QColor(0xFFFFDAD6) : QColor(0xFF410002);
    m_errorIcon->setStyleSheet(QStringLiteral("color:%1;").arg(onError.name()));
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = TextBuilders::text(QString(), 13, QFont::Medium);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setColor(onError);
    errorRow->addWidget(m_errorText, 1);
    errorColumn->addLayout(errorRow);
    m_errorHint = TextBuilders::text(QStringLiteral("اگر دانلود از این کامپیوتر ممکن نیست، فایل نصب را از ") +
                                         QChar(0x2066) + PgSetup::windowsDownloadPage() + QChar(0x2069) +
                                         QStringLiteral(" دریافت کنید و «نصب از فایل دانلودشده» را بزنید."),
                                     12);
    m_errorHint->setObjectName(QStringLiteral("errorHint"));
    m_errorHint->setColor(onError);
    errorColumn->addWidget(m_errorHint);
    m_errorBox = errorBox;
    column->addWidget(errorBox);

    m_logSection = new QWidget;
    m_logSection->setObjectName(QStringLiteral("logSection"));
    auto* logColumn = new QVBoxLayout(m_logSection);
    logColumn->setContentsMargins(0, 0, 0, 0);
    logColumn->setSpacing(6);
    m_logToggle = ButtonBuilders::textButton(QStringLiteral("جزئیات فنی"), theme.primary());
    m_logToggle->setObjectName(QStringLiteral("logToggle"));
    m_logToggle->setCheckable(true);
    pswIconButton(m_logToggle, Glyphs::expandMore, theme.primary());
    logColumn->addWidget(m_logToggle, 0, Qt::AlignLeading);
    m_logBox = new QPlainTextEdit;
    m_logBox->setObjectName(QStringLiteral("logBox"));
    m_logBox->setReadOnly(true);
    m_logBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_logBox->setLayoutDirection(Qt::LeftToRight);
    m_logBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_logBox->setFont(ElementStyle::designFont(QStringLiteral("JetBrainsMono"), 11));
    m_logBox->setMaximumHeight(180);
    m_logBox->setMinimumHeight(120);
    m_logBox->hide();
    logColumn->addWidget(m_logBox);
    connect(m_logToggle, &QPushButton::toggled, this, [this](bool open) {
        m_logBox->setVisible(open);
        pswIconButton(m_logToggle, open ? Glyphs::expandLess : Glyphs::expandMore, pswPrimary());
        if (open) m_logBox->verticalScrollBar()->setValue(m_logBox->verticalScrollBar()->maximum());
    });
    column->addWidget(m_logSection);
    column->addStretch(1);

    // The actions wrap onto further rows when the dialog is narrow.
    m_actions = new QWidget;
    m_actions->setObjectName(QStringLiteral("wizardActions"));
    m_actions->setLayoutDirection(Qt::RightToLeft);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_actions->setSizePolicy(policy);
    auto* wrap = new WrapLayout(m_actions, 8, 8);
    m_pick = ButtonBuilders::textButton(QStringLiteral("نصب از فایل دانلودشده"), theme.primary());
    m_pick->setObjectName(QStringLiteral("pickLocal"));
    pswIconButton(m_pick, Glyphs::folderOpen, theme.primary());
    m_cancelDownload = ButtonBuilders::textButton(QStringLiteral("لغو دانلود"), theme.primary());
    m_cancelDownload->setObjectName(QStringLiteral("cancelDownload"));
    m_close = ButtonBuilders::textButton(QStringLiteral("انصراف"), theme.primary());
    m_close->setObjectName(QStringLiteral("closeWizard"));
    m_primary = ButtonBuilders::filledButton(QString(), theme.primary());
    m_primary->setObjectName(QStringLiteral("primaryAction"));
    for (QPushButton* button : {m_pick, m_cancelDownload, m_close, m_primary}) {
        button->setAutoDefault(false);
        wrap->addWidget(button);
    }
    connect(m_pick, &QPushButton::clicked, this, [this] { _pickLocal(); });
    connect(m_cancelDownload, &QPushButton::clicked, this, [this] {
        m_job->cancelled = true;
        refresh();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { _close(); });
    connect(m_primary, &QPushButton::clicked, this, [this] { onPrimary(); });

    connect(m_job.get(), &PgSetupJob::changed, this, [this] { refresh(); });
    refresh();
}

PgSetupWizard::~PgSetupWizard() {
    m_job->cancelled = true;
    m_job->dispose();
}

void PgSetupWizard::initState() { m_job->prepare(); }

void PgSetupWizard::refresh() {
    const PgSetupJob& job = *m_job;
    const AppTheme& theme = AppTheme::current();
    for (_StepTile* tile : std::as_const(m_tiles)) tile->setState(job.state(tile->step()));
    m_existingNote->setVisible(job.existing.has_value());
    if (m_manualNote) m_manualNote->setVisible(!job.existing);
    // Only an administrator has «ساختن دفتر روی سرور»; anyone else connects
    // to books an administrator made.
    m_existingText->setText(
        job.mayManage
            ? QStringLiteral("PostgreSQL از قبل روی این کامپیوتر نصب و روشن است و نیازی به نصب دوباره نیست. «استفاده "
                             "از همین سرور» را بزنید؛ سپس با «ساختن دفتر روی سرور» دفتر این شماره روی آن ساخته می‌شود.")
            : QStringLiteral("PostgreSQL از قبل روی این کامپیوتر نصب و روشن است و نیازی به نصب دوباره نیست. «استفاده "
                             "از همین سرور» را بزنید تا نشانی آن در فرم بنشیند. ساختن دفتر روی سرور کار مدیر برنامه "
                             "است؛ وقتی دفتر این شماره ساخته شد، «رمز اتصال» را وارد کنید و «اتصال» را بزنید."));
    m_errorBox->setVisible(!job.error.isEmpty());
    m_errorText->setText(job.error);
    // A downloaded installer helps only where the installer can run.
    m_errorHint->setVisible(job.canInstall && job.state(PgSetupStep::download).status != StepStatus::done &&
                            !job.localFile);

    m_logSection->setVisible(!job.log.isEmpty());
    const QString logText = job.log.join(QLatin1Char('\n'));
    if (m_logBox->toPlainText() != logText) {
        m_logBox->setPlainText(logText);
        m_logBox->verticalScrollBar()->setValue(m_logBox->verticalScrollBar()->maximum());
    }

    const bool downloading = job.busy && job.state(PgSetupStep::download).status == StepStatus::running;
    const bool locked = job.busy && !downloading &&
                        job.state(PgSetupStep::version).status != StepStatus::running &&
                        job.state(PgSetupStep::check).status != StepStatus::running;
    m_pick->setVisible(job.canInstall && !job.busy && !job.finished && !job.existing);
    m_cancelDownload->setVisible(downloading);
    m_cancelDownload->setEnabled(!job.cancelled);
    m_close->setVisible(!downloading);
    m_close->setText(job.finished ? QStringLiteral("بستن") : QStringLiteral("انصراف"));
    m_close->setEnabled(!locked);

    char32_t icon = Glyphs::cloudDownload;
    bool enabled = true;
    if (job.existing) {
        m_primary->setText(QStringLiteral("استفاده از همین سرور"));
        icon = Glyphs::dns;
    } else if (job.finished) {
        m_primary->setText(QStringLiteral("پایان"));
        icon = Glyphs::check;
    } else if (!job.canInstall) {
        m_primary->setText(QStringLiteral("جستجوی دوباره"));
        icon = Glyphs::search;
        enabled = !job.busy;
    } else if (!job.error.isEmpty()) {
        m_primary->setText(QStringLiteral("تلاش دوباره"));
        icon = Glyphs::restartAlt;
        enabled = !job.busy;
    } else {
        m_primary->setText(job.localFile ? QStringLiteral("نصب") : QStringLiteral("دانلود و نصب"));
        enabled = job.ready();
    }
    m_primary->setEnabled(enabled);
    pswIconButton(m_primary, icon, theme.onPrimary());
    m_actions->updateGeometry();
}

void PgSetupWizard::onPrimary() {
    PgSetupJob& job = *m_job;
    if (job.existing) {
        PgSettings settings = job.server();
        settings.port = job.existing->port;
        finish(PgSetupResult{settings, false});
    } else if (job.finished) {
        _close();
    } else if (!job.canInstall) {
        if (!job.busy) job.prepare();
    } else if (!job.error.isEmpty()) {
        if (job.busy) return;
        if (job.package || job.localFile)
            _retry();
        else
            job.prepare();
    } else {
        job.install();
    }
}

QCoro::Task<void> PgSetupWizard::_retry() {
    const std::shared_ptr<PgSetupJob> job = m_job;
    co_await job->prepare();
    if (job->ready() && !job->disposed()) co_await job->install();
}

void PgSetupWizard::_pickLocal() {
    const std::optional<QString> file =
        FileChooser::current().chooseFile(QStringLiteral("انتخاب فایل نصب PostgreSQL"), QStringLiteral("exe"));
    if (!file) return;
    m_job->localFile = *file;
    m_job->package.reset();
    m_job->prepare();
}

void PgSetupWizard::_close() {
    if (m_job->finished)
        finish(PgSetupResult{m_job->server(), true});
    else
        finish(std::nullopt);
}

void PgSetupWizard::finish(std::optional<PgSetupResult> result) {
    AppDialogWindow* dialog = AppDialogWindow::around(this);
    if (!dialog) return;
    if (result)
        dialog->finish(QVariant::fromValue(*result));
    else
        dialog->finish(std::nullopt);
}

QCoro::Task<std::optional<PgSetupResult>> showPgSetupWizard(QWidget* context, PgSetupJob::AskLogin askLogin,
                                                            QString database, QString phone, bool mayManage) {
    auto job = std::make_shared<PgSetupJob>(std::move(askLogin), std::move(database), std::move(phone));
    job->mayManage = mayManage;
    auto* wizard = new PgSetupWizard(job);
    AppDialogShellOptions options;
    options.actions = QList<QWidget*>{wizard->actionBox()};
    options.maxWidth = 560;
    auto* shell = new AppDialogShell(Glyphs::database,
                                     job->canInstall ? QStringLiteral("نصب PostgreSQL روی این کامپیوتر")
                                                     : QStringLiteral("PostgreSQL روی این کامپیوتر"),
                                     AppTheme::current().primary(), wizard, options);
    shell->setMaximumHeight(760);
    auto* dialog = new AppDialogWindow(context, shell);
    EscapeToBack::setBarrierDismissible(dialog, false);
    wizard->initState();
    const std::optional<QVariant> value = co_await AppDialogWindow::run(dialog);
    std::optional<PgSetupResult> result;
    if (value && value->metaType() == QMetaType::fromType<PgSetupResult>()) result = value->value<PgSetupResult>();
    co_return result;
}

#include "moc_PgSetupWizard.cpp"
