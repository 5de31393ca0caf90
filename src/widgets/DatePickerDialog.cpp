#include "widgets/DatePickerDialog.h"

#include "core/AmountText.h"
#include "core/JalaliDates.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/TextBlock.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVariantAnimation>
#include <algorithm>

namespace {
constexpr char32_t kEditGlyph = Glyphs::edit;
constexpr char32_t kCalendarGlyph = Glyphs::calendarToday;
constexpr qreal kTitleLargest = 24;
constexpr qreal kTitleSmallest = 12;
constexpr int kTitleLines = 3;
constexpr int kHeaderPad = 24;
constexpr int kActionsHeight = 52;
constexpr int kUprightFormHeight = 98;
constexpr int kWideFormHeight = 108;
constexpr int kFormSideMargin = 24;
constexpr int kOnlyHeaderBelow = 270;
constexpr int kHeaderTint = 22;
constexpr int kHeaderLine = 90;

QString persianDate(const JalaliDate& date) {
    return AmountText::localizeDigits(JalaliDates::formatJalali(date));
}

// The stack asks only for the page it shows: the calendar's height must not
// hold the shorter typing form's dialog open.
void showPage(QStackedWidget* stack, QWidget* shown) {
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* page = stack->widget(i);
        const auto policy = page == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    stack->setCurrentWidget(shown);
}

bool wholeNumber(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace

const QString& DatePickerDialog::helpText() {
    static const QString text = QStringLiteral("انتخاب تاریخ");
    return text;
}

const QString& DatePickerDialog::formatError() {
    static const QString text = QStringLiteral("فرمت اشتباه.");
    return text;
}

QString DatePickerDialog::outOfRangeMessage(const JalaliDate& first, const JalaliDate& last) {
    return QStringLiteral("خارج از بازه؛ تاریخ باید از %1 تا %2 باشد.")
        .arg(persianDate(first), persianDate(last));
}

QString DatePickerDialog::titleFor(const JalaliDate& date) {
    static const QStringList weekdays{
        QStringLiteral("شنبه"),         QStringLiteral("یکشنبه"),   QStringLiteral("دوشنبه"),
        QStringLiteral("سه\u200cشنبه"), QStringLiteral("چهارشنبه"), QStringLiteral("پنج\u200cشنبه"),
        QStringLiteral("جمعه"),
    };
    const int weekday = Jalali::weekday(date);
    if (weekday == 0) return {};
    // Day, month and year stay on one line; a narrow title breaks after the
    // weekday.
    const QChar together(0x00A0);
    return weekdays[weekday - 1] + QStringLiteral("، ") +
           AmountText::localizeDigits(QString::number(date.day)) + together +
           JalaliCalendarView::monthTitle(date.year, date.month).replace(QLatin1Char(' '), together);
}

QSize DatePickerDialog::dialogSize(EntryMode mode, bool wide) {
    if (mode == EntryMode::calendar) return wide ? QSize(496, 346) : QSize(328, 512);
    return wide ? QSize(496, 160) : QSize(328, 270);
}

DatePickerDialog::TypedDate DatePickerDialog::readTypedDate(const QString& text, const JalaliDate& first,
                                                            const JalaliDate& last) {
    // Typed digits may be Persian or Arabic-Indic; only "/" separates.
    const QStringList parts = JalaliDates::latinDigits(text).split(QLatin1Char('/'));
    const TypedDate wrongFormat{std::nullopt, formatError()};
    if (parts.size() != 3) return wrongFormat;
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        values[i] = part.toInt(&ok);
        if (!wholeNumber(part) || !ok) return wrongFormat;
    }
    const JalaliDate date{values[0], values[1], values[2]};
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > Jalali::monthLength(date.year, date.month))
        return wrongFormat;
    if (date < first || date > last) return {std::nullopt, outOfRangeMessage(first, last)};
    return {date, QString()};
}

DatePickerDialog::DatePickerDialog(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_selectedDate(m_options.initialDate),
      m_currentDate(Jalali::today()), m_wide(m_options.wide), m_header(new QWidget), m_help(new TextBlock),
      m_title(new TextBlock), m_modeButton(nullptr), m_content(new QStackedWidget), m_calendar(nullptr),
      m_form(new QWidget), m_input(new QLineEdit), m_label(new TextBlock(QStringLiteral("تاریخ"))),
      m_error(new TextBlock), m_actions(new QWidget), m_sizeAnimation(new QVariantAnimation(this)) {
    setLayoutDirection(Qt::RightToLeft);
    ElementStyle::followTheme(this);
    const QColor accent = AppTheme::current().primary();

    // Header: the help text, the selected date and the mode button.
    m_header->setParent(this);
    m_header->installEventFilter(this);
    m_help->setParent(m_header);
    m_help->setText(helpText());
    m_help->setTextFont(ElementStyle::font(12, QFont::Medium));
    m_help->setMaxLines(1);
    m_help->setPaint([](const QRectF&) { return QBrush(AppTheme::current().onSurfaceVariant()); });
    m_title->setParent(m_header);
    m_title->setMaxLines(kTitleLines);
    m_title->setHorizontalAlignment(Qt::AlignHCenter);
    m_title->setPaint([](const QRectF&) { return QBrush(AppTheme::current().onSurface()); });
    m_modeButton = new GlyphButton(
        kEditGlyph, 22, [] { return AppTheme::current().onSurfaceVariant(); }, m_header);
    m_modeButton->setFixedSize(40, 40);
    m_modeButton->setFocusPolicy(Qt::TabFocus);
    connect(m_modeButton, &QAbstractButton::clicked, this, &DatePickerDialog::handleEntryModeToggle);

    // The calendar.
    JalaliCalendarView::Options calendar;
    calendar.initialDate = m_selectedDate;
    calendar.firstDate = m_options.firstDate;
    calendar.lastDate = m_options.lastDate;
    calendar.currentDate = m_currentDate;
    calendar.holidays = m_options.holidays;
    calendar.accent = accent;
    calendar.onDateChanged = [this](const JalaliDate& date) { handleDateChanged(date); };
    m_calendar = new JalaliCalendarView(std::move(calendar));
    m_content->addWidget(m_calendar);

    // The text entry, centred in its form.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(kFormSideMargin, 0, kFormSideMargin, 0);
    column->setSpacing(2);
    column->addStretch(1);
    m_label->setTextFont(ElementStyle::font(12));
    m_label->setPaint([this](const QRectF&) {
        return QBrush(m_input->hasFocus() ? AccentFormTheme::accentFor(m_input)
                                          : AppTheme::current().onSurfaceVariant());
    });
    column->addWidget(m_label);
    m_input->setPlaceholderText(m_options.fieldHintText);
    m_input->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXRegularFaNum"), 16));
    m_input->setMinimumHeight(36);
    // A date runs left to right but stands at the start, as in every field.
    m_input->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_input->installEventFilter(this);
    connect(m_input, &QLineEdit::textEdited, this, [this] {
        if (m_autovalidate) validateInput(true);
    });
    column->addWidget(m_input);
    m_error->setTextFont(ElementStyle::font(11));
    m_error->setMaxLines(1);
    m_error->setPaint([](const QRectF&) { return QBrush(AppTheme::current().error()); });
    column->addWidget(m_error);
    column->addStretch(1);
    auto* formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->addWidget(new AccentFormTheme(accent, inner));
    m_content->addWidget(m_form);
    showPage(m_content, m_calendar);

    // The actions at the end side: cancel, then OK.
    m_cancel = AppDialogShell::textButton(QStringLiteral("لغو"), accent);
    m_ok = AppDialogShell::textButton(QStringLiteral("تأیید"), accent);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_ok->setObjectName(QStringLiteral("ok"));
    connect(m_cancel, &QPushButton::clicked, this, &DatePickerDialog::handleCancel);
    connect(m_ok, &QPushButton::clicked, this, &DatePickerDialog::handleOk);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(8, 0, 8, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    actions->addWidget(m_ok);
    m_actions->setMinimumHeight(kActionsHeight);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_sizeAnimation->setDuration(kSizeAnimationMs);
    QEasingCurve easeIn(QEasingCurve::BezierSpline);
    easeIn.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    m_sizeAnimation->setEasingCurve(easeIn);
    connect(m_sizeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { resizeTo(value.toSize()); });

    m_size = dialogSize(m_entryMode, m_wide);
    arrange();
    refreshHeader();
    resizeTo(m_size);
    setTabOrder(m_modeButton, m_content);
    setTabOrder(m_content, m_cancel);
    setTabOrder(m_cancel, m_ok);
}

QString DatePickerDialog::headerTitle() const {
    return m_title->text();
}

QString DatePickerDialog::inputError() const {
    return m_error->text();
}

bool DatePickerDialog::showsOnlyHeader() const {
    return !m_content->isVisibleTo(this);
}

void DatePickerDialog::setWide(bool wide) {
    if (wide == m_wide) return;
    m_wide = wide;
    arrange();
    m_sizeAnimation->stop();
    resizeTo(dialogSize(m_entryMode, m_wide));
}

void DatePickerDialog::arrange() {
    auto* grid = static_cast<QGridLayout*>(layout());
    for (QWidget* part : {m_header, static_cast<QWidget*>(m_content), m_actions})
        grid->removeWidget(part);
    // In right to left, column 0 is the right: the start side.
    if (m_wide) {
        m_header->setMinimumSize(kWideHeaderWidth, 0);
        m_header->setMaximumSize(kWideHeaderWidth, QWIDGETSIZE_MAX);
        grid->addWidget(m_header, 0, 0, 2, 1);
        grid->addWidget(m_content, 0, 1);
        grid->addWidget(m_actions, 1, 1);
    } else {
        m_header->setMinimumSize(0, kUprightHeaderHeight);
        m_header->setMaximumSize(QWIDGETSIZE_MAX, kUprightHeaderHeight);
        grid->addWidget(m_header, 0, 0);
        grid->addWidget(m_content, 1, 0);
        grid->addWidget(m_actions, 2, 0);
    }
    m_form->setFixedHeight(m_wide ? kWideFormHeight : kUprightFormHeight);
    grid->setRowStretch(0, m_wide ? 1 : 0);
    grid->setRowStretch(1, m_wide ? 0 : 1);
    grid->setRowStretch(2, 0);
    grid->setColumnStretch(0, m_wide ? 0 : 1);
    grid->setColumnStretch(1, m_wide ? 1 : 0);
    update();
}

void DatePickerDialog::resizeTo(const QSize& size) {
    m_size = size;
    setMaximumWidth(size.width());
    updateGeometry();
    if (AppDialogWindow* window = AppDialogWindow::around(this); window && window->card() == this)
        setGeometry(window->cardGeometry());
    else if (isWindow())
        resize(size);
}

QSize DatePickerDialog::sizeHint() const {
    return m_size;
}

QSize DatePickerDialog::minimumSizeHint() const {
    return {0, 0};
}

void DatePickerDialog::refreshHeader() {
    m_title->setText(titleFor(m_selectedDate));
    auto* mode = static_cast<GlyphButton*>(m_modeButton);
    const bool calendar = m_entryMode == EntryMode::calendar;
    mode->setGlyph(calendar ? kEditGlyph : kCalendarGlyph);
    mode->setToolTip(calendar ? QStringLiteral("تغییر به ورودی") : QStringLiteral("تغییر به تقویم"));
    fitTitle();
}

void DatePickerDialog::fitTitle() {
    // Header room, laid out for left to right and mirrored.
    const QRect area = m_header->rect();
    if (area.width() < 2 * kHeaderPad || area.height() < 60) return; // not laid out yet
    const int button = m_modeButton->width();
    const int helpHeight = 20;
    QRect help;
    QRect title;
    QRect mode;
    if (m_wide) {
        help = QRect(kHeaderPad - 8, 16, area.width() - 2 * (kHeaderPad - 8), helpHeight);
        mode = QRect(area.width() - button - 8, area.height() - button - 8, button, button);
        title = QRect(help.left(), help.bottom() + 1 + 16, help.width(),
                      std::max(mode.top() - (help.bottom() + 1 + 16) - 4, 0));
    } else {
        help = QRect(kHeaderPad, 16, area.width() - 2 * kHeaderPad, helpHeight);
        const int rowTop = help.bottom() + 1 + 8;
        const int rowHeight = std::max(area.height() - rowTop - 12, 0);
        mode =
            QRect(area.width() - kHeaderPad - button + 8, rowTop + (rowHeight - button) / 2, button, button);
        title = QRect(help.left(), rowTop, std::max(mode.left() - 8 - help.left(), 0), rowHeight);
    }
    auto visual = [&](const QRect& r) { return QStyle::visualRect(layoutDirection(), area, r); };
    m_help->setGeometry(visual(help));
    m_modeButton->setGeometry(visual(mode));

    // The title shrinks a step at a time until it fits: within its lines and
    // height, and with no word (nor the joined day, month and year) broken.
    qreal size = kTitleLargest;
    for (; size > kTitleSmallest; size -= 1) {
        const QFont font = ElementStyle::font(size, QFont::Medium);
        m_title->setMaxLines(0);
        m_title->setTextFont(font);
        bool fits = m_title->lines(std::max(title.width(), 1)).size() <= kTitleLines &&
                    m_title->heightForWidth(title.width()) <= title.height();
        for (const QString& word : m_title->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            fits = fits && ElementStyle::advance(word, font) <= title.width();
        if (fits) break;
    }
    m_title->setTextFont(ElementStyle::font(size, QFont::Medium));
    m_title->setMaxLines(kTitleLines);
    // Centred in its room, as high as its lines.
    const int height = std::min(m_title->heightForWidth(std::max(title.width(), 1)), title.height());
    m_title->setGeometry(
        visual(QRect(title.left(), title.top() + (title.height() - height) / 2, title.width(), height)));
}

// ---- the user's actions

void DatePickerDialog::handleDateChanged(const JalaliDate& date) {
    m_selectedDate = date;
    refreshHeader();
    update();
}

void DatePickerDialog::handleEntryModeToggle() {
    if (m_entryMode == EntryMode::calendar) {
        m_autovalidate = false;
        m_entryMode = EntryMode::input;
        m_error->setText(QString());
        m_input->setText(QStringLiteral("%1/%2/%3")
                             .arg(m_selectedDate.year)
                             .arg(m_selectedDate.month)
                             .arg(m_selectedDate.day));
        showPage(m_content, m_form);
        m_input->setFocus(Qt::OtherFocusReason);
        m_input->selectAll();
    } else {
        saveInput();
        m_entryMode = EntryMode::calendar;
        m_calendar->setSelectedDate(m_selectedDate);
        showPage(m_content, m_calendar);
        m_calendar->dayGrid()->setFocus(Qt::OtherFocusReason);
    }
    refreshHeader();
    m_sizeAnimation->stop();
    m_sizeAnimation->setStartValue(m_size);
    m_sizeAnimation->setEndValue(dialogSize(m_entryMode, m_wide));
    m_sizeAnimation->start();
}

std::optional<JalaliDate> DatePickerDialog::validateInput(bool showError) {
    const TypedDate typed = readTypedDate(m_input->text(), m_options.firstDate, m_options.lastDate);
    if (showError) m_error->setText(typed.error);
    return typed.date;
}

void DatePickerDialog::saveInput() {
    // Anything but a valid date within the range keeps the selection.
    if (const std::optional<JalaliDate> date = validateInput(false)) m_selectedDate = *date;
}

void DatePickerDialog::handleOk() {
    if (m_entryMode == EntryMode::input) {
        if (!validateInput(true)) {
            // From now on the error follows every keystroke.
            m_autovalidate = true;
            return;
        }
        saveInput();
    }
    AppDialog::close(this, QVariant(JalaliDates::formatJalali(m_selectedDate)));
}

void DatePickerDialog::handleCancel() {
    AppDialog::close(this);
}

// ---- events

bool DatePickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header && event->type() == QEvent::Resize) fitTitle();
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) followWindow();
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on to the buttons instead of confirming.
            m_cancel->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_label->update();
    return QWidget::eventFilter(watched, event);
}

void DatePickerDialog::followWindow() {
    if (!m_watchedWindow) return;
    setWide(m_watchedWindow->width() > m_watchedWindow->height());
}

void DatePickerDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window the dialog covers decides its orientation.
    AppDialogWindow* window = AppDialogWindow::around(this);
    if (window && window != m_watchedWindow) {
        m_watchedWindow = window;
        window->installEventFilter(this);
        followWindow();
    }
    if (m_entryMode == EntryMode::calendar)
        m_calendar->dayGrid()->setFocus(Qt::OtherFocusReason);
    else
        m_input->setFocus(Qt::OtherFocusReason);
}

void DatePickerDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An upright window too low for the calendar shows the header alone.
    const bool onlyHeader =
        !m_wide && height() < std::min(dialogSize(m_entryMode, m_wide).height(), kOnlyHeaderBelow);
    m_content->setVisible(!onlyHeader);
    m_actions->setVisible(!onlyHeader);
}

void DatePickerDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(card, theme.surface());
    // The content is clipped to the card's rounded shape.
    painter.setClipPath(card);
    const QRectF header(m_header->geometry());
    const QColor accent = m_calendar->accent();
    painter.fillRect(header, ElementStyle::withAlpha(accent, kHeaderTint));
    const QColor line = ElementStyle::withAlpha(accent, kHeaderLine);
    if (m_wide) {
        const qreal x = layoutDirection() == Qt::RightToLeft ? header.left() - 0.5 : header.right() - 1;
        painter.fillRect(QRectF(x, header.top(), 1.5, header.height()), line);
    } else {
        painter.fillRect(QRectF(header.left(), header.bottom() - 1, header.width(), 1.5), line);
    }
}

#include "moc_DatePickerDialog.cpp"
