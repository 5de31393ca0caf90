#include "widgets/BooksOpeningView.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

namespace {

QColor primary() {
    return AppTheme::current().primary();
}

// The hook's target, recognisable so that a view clears only its own.
struct Forward {
    QPointer<BooksOpeningView> view;
    void operator()(const QString& section, int opened, int total) const {
        if (view) view->showProgress(section, opened, total);
    }
};

int sectionCount() {
    return static_cast<int>(Database::_sections().size());
}

} // namespace

// The bar: a rounded track filled from the leading edge as sections open.
class BooksOpeningView::Bar final : public QWidget {
  public:
    Bar() {
        setObjectName(QStringLiteral("openingBar"));
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ElementStyle::followTheme(this);
    }
    void setShare(qreal share) {
        m_share = std::clamp(share, 0.0, 1.0);
        update();
    }
    qreal share() const { return m_share; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        const qreal radius = track.height() / 2;
        painter.setBrush(AppTheme::current().surfaceContainerHighest());
        painter.drawRoundedRect(track, radius, radius);
        if (m_share <= 0) return;
        const qreal width = std::max(track.height(), track.width() * m_share);
        QRectF fill(0, 0, width, track.height());
        if (layoutDirection() == Qt::RightToLeft) fill.moveRight(track.right());
        painter.setBrush(primary());
        painter.drawRoundedRect(fill, radius, radius);
    }

  private:
    qreal m_share = 0;
};

BooksOpeningView::BooksOpeningView(QWidget* parent)
    : QWidget(parent), m_title(TextBuilders::themedText(QStringLiteral("در حال باز کردن دفتر…"), 20,
                                                        QFont::Bold, &primary, Qt::AlignHCenter)),
      m_status(TextBuilders::themedText(QString(), 15, QFont::Medium, &TextBuilders::themeText, Qt::AlignHCenter)),
      m_bar(new Bar), m_count(TextBuilders::mutedText(QString(), 13)) {
    setObjectName(QStringLiteral("BooksOpeningView"));
    setLayoutDirection(Qt::RightToLeft);
    m_title->setObjectName(QStringLiteral("openingTitle"));
    m_status->setObjectName(QStringLiteral("openingStatus"));
    m_count->setObjectName(QStringLiteral("openingCount"));
    m_count->setHorizontalAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_title);
    column->addWidget(m_status);
    column->addSpacing(4);
    column->addWidget(m_bar);
    column->addWidget(m_count);
    reset();
}

BooksOpeningView::~BooksOpeningView() {
    stopFollowing();
}

void BooksOpeningView::follow() {
    reset();
    Database::hooks().openingProgress = Forward{this};
}

void BooksOpeningView::stopFollowing() {
    if (following()) Database::hooks().openingProgress = nullptr;
}

bool BooksOpeningView::following() const {
    const Forward* target = Database::hooks().openingProgress.target<Forward>();
    return target && target->view == this;
}

void BooksOpeningView::showProgress(const QString& section, int opened, int total) {
    set(section, opened, total);
    Q_EMIT progressed();
}

void BooksOpeningView::reset() {
    set(QString(), 0, sectionCount());
}

void BooksOpeningView::set(const QString& section, int opened, int total) {
    m_section = section;
    m_opened = opened;
    m_total = total > 0 ? total : sectionCount();
    m_status->setText(statusText());
    m_bar->setShare(qreal(m_opened) / m_total);
    m_count->setText(AmountText::localizeDigits(QString::number(m_opened) + QStringLiteral(" از ") +
                                                QString::number(m_total) + QStringLiteral(" بخش")));
}

QString BooksOpeningView::statusText() const {
    if (m_section.isEmpty()) return QStringLiteral("آماده‌سازی دفتر…");
    return QStringLiteral("«") + sectionTitle(m_section) + QStringLiteral("» باز شد");
}

QString BooksOpeningView::sectionTitle(const QString& section) {
    static const std::array<std::pair<const char*, const char*>, 12> titles{{
        {"MainDB", "تنظیمات"},
        {"SellDB", "فروش"},
        {"BuyDB", "خرید"},
        {"PersonsDB", "اشخاص"},
        {"ProductsDB", "کالاها"},
        {"TransferDB", "دریافت و پرداخت"},
        {"ProductionDB", "تولید"},
        {"ExpencesDB", "هزینه‌ها"},
        {"BanksDB", "بانک‌ها"},
        {"SandoghDB", "صندوق‌ها"},
        {"UsersDB", "کاربران"},
        {"PayrollDB", "حقوق و دستمزد"},
    }};
    for (const auto& [name, title] : titles)
        if (section == QLatin1String(name)) return QString::fromUtf8(title);
    return section;
}

#include "moc_BooksOpeningView.cpp"
