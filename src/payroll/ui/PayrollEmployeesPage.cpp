#include "payroll/ui/PayrollEmployeesPage.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "storage/Jalali.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/EmployeeDialog.h"
#include "payroll/ui/PayrollUi.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr char32_t kStaffInsuredIcon = 0xE32A; // verified_user
constexpr char32_t kStaffInactiveIcon = 0xE7FD;
constexpr char32_t kStaffChevronIcon = 0xE5CB;
// The person picker's body: the list's own scroll takes whatever height
// the dialog gives beyond the search field, up to a comfortable list, so that
// the dialog's body never scrolls around it.
class StaffPickerBody final : public QWidget {
  public:
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), 420}; }
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 200}; }
};

constexpr char32_t kStaffCalculateIcon = 0xEA5F; // calculate
constexpr char32_t kStaffFixedIcon = 0xE8E8;     // verified
constexpr char32_t kStaffChildIcon = 0xEB41;     // child_care
constexpr char32_t kStaffWarningIcon = 0xE002;   // warning

QColor staffBlue() {
    return LedgerTones::of().purchases();
}

QColor staffTeal() {
    return LedgerTones::of().production();
}

QString staffText(JsonView record, const char* key) {
    const JsonView found = record[key];
    if (found.is_null()) return QString();
    if (found.is_string()) {
        const std::string_view text = found.text();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return QString::fromStdString(found.dump());
}

QString staffDisplayName(JsonView person) { return EmployeeProfile::displayName(person); }

QString staffCount(std::size_t n) {
    return PayrollUi::fa(AmountText::formatNumber(static_cast<long long>(n)));
}

// A round avatar with the first character of the name in white.
class StaffAvatar final : public QWidget {
  public:
    StaffAvatar(const QString& name, QColor colour, int side) : m_colour(std::move(colour)) {
        const QString trimmed = name.trimmed();
        m_letter = trimmed.isEmpty() ? QStringLiteral("?") : QString(trimmed.at(0));
        setObjectName(QStringLiteral("staffAvatar"));
        setProperty("letter", m_letter);
        setFixedSize(side, side);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Database::fillUnder(m_colour));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(ElementStyle::font(height() * 0.45, QFont::Bold));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, m_letter);
    }

  private:
    QColor m_colour;
    QString m_letter;
};

// Built outside the coroutines: gcc 12 mishandles braced lists inside them.
AppDialogShellOptions staffDialogOptions(const QString& subtitle, QWidget* action, int maxWidth) {
    AppDialogShellOptions options;
    options.subtitle = subtitle;
    options.actions = QList<QWidget*>() << action;
    options.maxWidth = maxWidth;
    return options;
}

PayrollDecoration staffSearchDecoration() {
    return {.hint = QStringLiteral("جستجوی نام"), .icon = PayrollUi::kSearchIcon};
}

} // namespace

PayrollEmployeesPage::PayrollEmployeesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PayrollEmployeesPage"));
    setLayoutDirection(Qt::RightToLeft);
    buildFrame();
    // Saved or removed profiles show at once, whoever changed the persons.
    m_personsWatch = connect(&Database::personCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("PersonsList")) redraw();
    });
    redraw();
}

PayrollEmployeesPage::~PayrollEmployeesPage() {
    disconnect(m_personsWatch);
}

void PayrollEmployeesPage::buildFrame() {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* add = ButtonBuilders::filledButton(QStringLiteral("افزودن کارمند"), PayrollUi::kPayrollAccent());
    add->setObjectName(QStringLiteral("payroll-add-employee"));
    connect(add, &QPushButton::clicked, this, [this] { _addEmployee(); });
    frame->addWidget(PayrollUi::appBar(this, QStringLiteral("کارکنان"), PayrollUi::kEmployeesIcon, {add}));
    PageKit::Column column = PageKit::centredColumn(kMaxWidth);
    m_scroll = column.scroll;
    m_column = column.column;
    m_columnLayout = column.layout;
    frame->addWidget(m_scroll, 1);
}

int PayrollEmployeesPage::tileColumns(int width) {
    return std::clamp((width + kGap) / kTileStep, 1, 4);
}

QColor PayrollEmployeesPage::personColour(const QString& name) {
    static const QRgb palette[16] = {0xFF2A416A, 0xFF1699BA, 0xFF305955, 0xFF258786, 0xFFCA7558, 0xFFF07075,
                                     0xFF907CCA, 0xFF604E94, 0xFFDC9E2B, 0xFFD28A58, 0xFFA86034, 0xFFA07C60,
                                     0xFF5C483C, 0xFF74A854, 0xFF42702C, 0xFF454545};
    if (name.isEmpty()) return QColor::fromRgba(0xFF9C9C9C);
    return QColor::fromRgba(palette[name.at(0).unicode() % 16]);
}

double PayrollEmployeesPage::monthlyBase(const EmployeeProfile& profile, double minimumWage) {
    if (profile.mode == PayrollMode::fixed) return profile.baseSalary;
    const double base = profile.baseSalary > 0 ? profile.baseSalary : minimumWage;
    return DecimalMath::decAdd(base, profile.seniorityPay);
}

void PayrollEmployeesPage::setShowInactive(bool on) {
    m_showInactive = on;
    redraw();
}

void PayrollEmployeesPage::redraw() {
    PageKit::clearLayout(m_columnLayout);
    m_tiles.clear();
    m_tilesHost = nullptr;
    m_columnLayout->setContentsMargins(16, 16, 16, 16);
    m_columnLayout->setSpacing(14);
    const std::vector<EmployeeProfile> all = PayrollService::payrollEmployees(false);
    const double minimumWage = PayrollService::ratesForYear(Jalali::today().year).minimumWage;
    if (all.empty()) {
        auto* empty = new EmptyStateCard(
            PayrollUi::kEmployeesIcon, QStringLiteral("هنوز کارمندی ثبت نشده است"),
            QStringLiteral("کارمند، یکی از اشخاص ثبت‌شده است که برایش حقوق تعریف می‌کنید. سوابق، تلفن و آدرسش همان‌جا در "
                           "اشخاص می‌ماند."),
            QStringLiteral("افزودن کارمند"), PayrollUi::kAddIcon, [this] { _addEmployee(); },
            PayrollUi::kPayrollAccent());
        empty->setObjectName(QStringLiteral("payroll-employees-empty"));
        m_columnLayout->addWidget(empty, 1);
        return;
    }
    m_columnLayout->addWidget(_stats(all, minimumWage));
    // In a widget of its own: clearing the column takes widgets, not nested layouts.
    auto* headingRow = new QWidget;
    auto* heading = new QHBoxLayout(headingRow);
    heading->setContentsMargins(0, 0, 0, 0);
    TextBlock* title = TextBuilders::text(m_showInactive ? QStringLiteral("همه کارکنان") : QStringLiteral("کارکنان فعال"),
                                          15, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("employeesHeading"));
    heading->addWidget(title, 1);
    auto* chip = new PayrollChip(QStringLiteral("نمایش غیرفعال‌ها"));
    chip->setObjectName(QStringLiteral("payroll-show-inactive"));
    chip->setChosen(m_showInactive);
    if (m_showInactive) chip->setIcon(ElementStyle::glyphIcon(0xE5CA, PayrollUi::kPayrollAccent(), 16));
    connect(chip, &QAbstractButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { setShowInactive(!m_showInactive); }, Qt::QueuedConnection);
    });
    heading->addWidget(chip);
    m_columnLayout->addWidget(headingRow);
    const std::vector<EmployeeProfile> listed = PayrollService::payrollEmployees(!m_showInactive);
    if (listed.empty()) {
        TextBlock* none = TextBuilders::mutedText(QStringLiteral("کارمند فعالی نیست — غیرفعال‌ها را نمایش دهید."), 13);
        none->setObjectName(QStringLiteral("employeesNone"));
        none->setHorizontalAlignment(Qt::AlignHCenter);
        m_columnLayout->addWidget(none);
    } else {
        auto* grid = new PayrollGrid(&PayrollEmployeesPage::tileColumns, kGap);
        grid->setObjectName(QStringLiteral("payroll-employee-grid"));
        for (const EmployeeProfile& profile : listed) {
            QWidget* tile = _employeeTile(profile, minimumWage);
            grid->addItem(tile);
            m_tiles << tile;
        }
        m_tilesHost = grid;
        m_columnLayout->addWidget(grid);
    }
    m_columnLayout->addStretch(1);
}

void PayrollEmployeesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

QWidget* PayrollEmployeesPage::_stats(const std::vector<EmployeeProfile>& all, double minimumWage) {
    std::size_t active = 0;
    std::size_t insured = 0;
    std::vector<double> bases;
    for (const EmployeeProfile& profile : all) {
        if (!profile.active) continue;
        ++active;
        if (profile.insured) ++insured;
        bases.push_back(monthlyBase(profile, minimumWage));
    }
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("employeesStats"));
    auto* wrap = new WrapLayout(host, 10, 10);
    wrap->addWidget(new LedgerStat(QStringLiteral("کارکنان فعال"), staffCount(active), QStringLiteral("نفر"),
                                   PayrollUi::kEmployeesIcon, PayrollUi::kPayrollAccent()));
    wrap->addWidget(new LedgerStat(QStringLiteral("غیرفعال"), staffCount(all.size() - active), QStringLiteral("نفر"),
                                   kStaffInactiveIcon, Database::mutedText()));
    wrap->addWidget(new LedgerStat(QStringLiteral("بیمه‌شده"), staffCount(insured), QStringLiteral("نفر"),
                                   kStaffInsuredIcon, staffBlue()));
    wrap->addWidget(new LedgerStat(QStringLiteral("جمع حقوق پایه ماهانه"),
                                   PayrollUi::fa(AmountText::formatWhole(DecimalMath::decSum(bases))),
                                   QStringLiteral("تومان"), PayrollUi::kMoneyIcon, PayrollUi::tones().outflow()));
    return host;
}

QWidget* PayrollEmployeesPage::_employeeTile(const EmployeeProfile& profile, double minimumWage) {
    const LedgerTones tones = PayrollUi::tones();
    const QColor colour = profile.active ? personColour(profile.personName) : Database::mutedText();
    auto* tile = new PayrollTapBox(colour, 14, 16);
    tile->setObjectName(QStringLiteral("payroll-employee-") + profile.personTag);
    if (!profile.active) {
        auto* faded = new QGraphicsOpacityEffect(tile);
        faded->setOpacity(0.7);
        tile->setGraphicsEffect(faded);
    }
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new StaffAvatar(profile.personName, colour, 40));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // A long name takes a second line rather than being cut.
    TextBlock* name = TextBuilders::text(profile.personName, 15, QFont::Bold, 2);
    name->setObjectName(QStringLiteral("employeeName"));
    names->addWidget(name);
    names->addWidget(TextBuilders::mutedText(profile.jobTitle.isEmpty() ? QStringLiteral("بدون سمت") : profile.jobTitle, 12, 1));
    top->addLayout(names, 1);
    QAbstractButton* edit = ButtonBuilders::iconButton(PayrollUi::kEditIcon, QStringLiteral("ویرایش"), PayrollUi::kPayrollAccent);
    edit->setObjectName(QStringLiteral("employeeEdit"));
    top->addWidget(edit, 0, Qt::AlignTop);
    column->addLayout(top);
    auto* badges = new QWidget;
    badges->setObjectName(QStringLiteral("employeeBadges"));
    auto* wrap = new WrapLayout(badges, 6, 6);
    const bool fixed = profile.mode == PayrollMode::fixed;
    wrap->addWidget(new LedgerBadge(payrollModeLabel(profile.mode), fixed ? kStaffFixedIcon : kStaffCalculateIcon, fixed ? staffBlue() : PayrollUi::kPayrollAccent()));
    if (!profile.active) wrap->addWidget(new LedgerBadge(QStringLiteral("غیرفعال"), kStaffInactiveIcon, Database::mutedText()));
    if (profile.children > 0)
        wrap->addWidget(new LedgerBadge(staffCount(std::size_t(profile.children)) + QStringLiteral(" فرزند"), kStaffChildIcon, staffTeal()));
    if (!profile.insured) wrap->addWidget(new LedgerBadge(QStringLiteral("بدون بیمه"), kStaffWarningIcon, tones.warning()));
    if (!profile.taxable) wrap->addWidget(new LedgerBadge(QStringLiteral("بدون مالیات"), kStaffWarningIcon, tones.warning()));
    column->addWidget(badges);
    const QString caption = fixed                     ? QStringLiteral("مبلغ ثابت ماهانه")
                            : profile.baseSalary > 0 ? QStringLiteral("حقوق پایه ماهانه")
                                                     : QStringLiteral("حقوق پایه — حداقل حقوق");
    TextBlock* captionText = TextBuilders::mutedText(caption, 12, 1);
    captionText->setObjectName(QStringLiteral("employeeCaption"));
    column->addWidget(captionText);
    TextBlock* amount = TextBuilders::text(PayrollUi::money(monthlyBase(profile, minimumWage), true), 20, QFont::Bold, 1);
    amount->setObjectName(QStringLiteral("employeeBase"));
    column->addWidget(amount);
    QPointer<PayrollEmployeesPage> self(this);
    auto open = [self, profile] {
        if (self) self->_editEmployee(profile);
    };
    connect(tile, &QAbstractButton::clicked, this, open);
    connect(edit, &QAbstractButton::clicked, this, open);
    return tile;
}

QCoro::Task<void> PayrollEmployeesPage::_editEmployee(EmployeeProfile profile, bool isNew) {
    QPointer<PayrollEmployeesPage> self(this);
    co_await _EmployeeDialog::open(this, profile, isNew);
    if (self) self->redraw();
}

QCoro::Task<void> PayrollEmployeesPage::_addEmployee() {
    QStringList taken;
    for (const EmployeeProfile& profile : PayrollService::payrollEmployees(false)) taken << profile.personTag;
    Json candidates = Json::array();
    bool anyPerson = false;
    {
        const JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
        for (const JsonView person : persons) {
            if (!person.is_object()) continue;
            anyPerson = true;
            if (!taken.contains(staffText(person, "Tag"))) candidates.push_back(person.toJson());
        }
    }
    QPointer<PayrollEmployeesPage> self(this);
    const QColor accent = PayrollUi::kPayrollAccent();
    if (candidates.empty()) {
        auto* body = TextBuilders::text(
            anyPerson ? QStringLiteral("همه اشخاص ثبت‌شده از قبل کارمند هستند. ابتدا شخص جدید را در بخش اشخاص ثبت کنید.")
                      : QStringLiteral("هنوز شخصی ثبت نشده است. کارمند از میان اشخاص انتخاب می‌شود: ابتدا در بخش "
                                       "«اشخاص» با «افزودن شخص» او را ثبت کنید، سپس اینجا کارمندش کنید."),
            13);
        body->setObjectName(QStringLiteral("noCandidateText"));
        auto* close = AppDialogShell::filledButton(QStringLiteral("بستن"), accent);
        close->setObjectName(QStringLiteral("noCandidateClose"));
        connect(close, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
        QCoro::Task<std::optional<QVariant>> shown = AppDialog::showAppDialog(
            this, accent, PayrollUi::kPersonIcon, QStringLiteral("شخصی برای افزودن نیست"), body,
            staffDialogOptions(QString(), close, 420));
        co_await std::move(shown);
        co_return;
    }
    const std::optional<Json> chosen = co_await _pickPerson(candidates);
    if (!self || !chosen) co_return;
    EmployeeProfile profile;
    profile.personTag = staffText(*chosen, "Tag");
    profile.personName = EmployeeProfile::displayName(*chosen);
    profile.mode = PayrollMode::formula;
    co_await self->_editEmployee(profile, true);
}

Json PayrollEmployeesPage::matchingPersons(const Json& candidates, const QString& query) {
    const QString key = AmountText::searchKey(query.trimmed());
    if (key.isEmpty()) return candidates;
    Json out = Json::array();
    for (const Json& person : candidates) {
        const QString text = staffText(person, "Name") + QLatin1Char(' ') + staffText(person, "Family");
        if (AmountText::searchKey(text).contains(key)) out.push_back(person);
    }
    return out;
}

QCoro::Task<std::optional<Json>> PayrollEmployeesPage::_pickPerson(Json candidates) {
    const QColor accent = PayrollUi::kPayrollAccent();
    auto* body = new StaffPickerBody;
    body->setObjectName(QStringLiteral("personPicker"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("personSearch"));
    search->setProperty("viewerAllowed", true);
    column->addWidget(PayrollUi::payrollDecoration(search, staffSearchDecoration()));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pickerList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto chosen = std::make_shared<Json>();
    auto fill = [rows, body, candidates, chosen](const QString& query) {
        PageKit::clearLayout(rows);
        const Json shown = matchingPersons(candidates, query);
        if (shown.empty()) {
            TextBlock* none = TextBuilders::mutedText(QStringLiteral("موردی پیدا نشد"), 13);
            none->setObjectName(QStringLiteral("pickerNone"));
            none->setHorizontalAlignment(Qt::AlignHCenter);
            rows->addWidget(none);
        }
        int index = 0;
        for (const Json& person : shown) {
            const QString name = staffDisplayName(person);
            auto* row = new PayrollTapBox(personColour(name), 10, 12);
            row->setObjectName(QStringLiteral("pickerRow"));
            row->setProperty("personName", name);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(10, 6, 10, 6);
            line->addWidget(new StaffAvatar(name, personColour(name), 30));
            TextBlock* text = TextBuilders::text(name, 14, std::nullopt, 1);
            line->addWidget(text, 1);
            line->addWidget(new IconBox(kStaffChevronIcon, Database::mutedText(), {.box = 18, .glyphSize = 18}));
            QObject::connect(row, &QAbstractButton::clicked, body, [body, chosen, person] {
                *chosen = person;
                AppDialog::close(body, QVariant(true));
            });
            rows->addWidget(row);
            ++index;
        }
        rows->addStretch(1);
    };
    fill(QString());
    connect(search, &QLineEdit::textChanged, body, fill);
    QTimer::singleShot(0, search, [search] { search->setFocus(Qt::OtherFocusReason); });
    auto* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
        this, accent, PayrollUi::kPersonIcon, QStringLiteral("انتخاب شخص"), body,
        staffDialogOptions(QStringLiteral("کارمند یکی از اشخاص ثبت‌شده است"), cancel, 440));
    const std::optional<bool> picked = co_await std::move(shown);
    if (!picked || !*picked) co_return std::nullopt;
    co_return *chosen;
}

#include "moc_PayrollEmployeesPage.cpp"
