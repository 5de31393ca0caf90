#include "auth/ui/CountryPicker.h"

#include "auth/ui/SignInStyle.h"
#include "widgets/AppDialog.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

Q_DECLARE_METATYPE(const PhoneCountry*)

namespace {

constexpr qreal kPickerRadius = 20;
constexpr int kRowHeight = 50;

// The countries offered first, in this order; every other one after them.
constexpr QStringView kFirst[] = {u"IR", u"AF", u"TJ", u"IQ", u"TR", u"AE",
                                  u"OM", u"DE", u"GB", u"US", u"CA"};

int rankOf(const PhoneCountry& country) {
    const auto* at = std::find(std::begin(kFirst), std::end(kFirst), country.iso);
    return at == std::end(kFirst) ? 1000 : int(at - std::begin(kFirst));
}

QFont monoFont(qreal pixelSize, int weight) {
    QFont font(AppFonts::mono());
    font.setPixelSize(int(pixelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Each entry: the mark at the start, the Persian name, and "+" and the dial
// code at the end, written left to right; a thin line under it.
class CountryRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* country = index.data(Qt::UserRole).value<const PhoneCountry*>();
        if (!country) return;
        const AppTheme& theme = AppTheme::current();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(12, 0, -12, 0);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(
                ElementStyle::withAlpha(theme.primary(), option.state & QStyle::State_Selected ? 30 : 16));
            painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 10, 10);
        }
        painter->setPen(QPen(SignInStyle::line(), 1));
        painter->drawLine(QPointF(row.left(), option.rect.bottom() + 0.5),
                          QPointF(row.right(), option.rect.bottom() + 0.5));

        const bool rtl = option.direction == Qt::RightToLeft;
        const qreal middle = row.center().y();
        const QRectF mark(rtl ? row.right() - CountryMark::kWidth : row.left(),
                          middle - CountryMark::kHeight / 2, CountryMark::kWidth, CountryMark::kHeight);
        CountryMark::paint(*painter, mark, country->iso, theme.text());

        const QString dial = QLatin1Char('+') + country->dialCode.toString();
        const QFont dialFont = monoFont(14, QFont::DemiBold);
        const qreal dialWidth = ElementStyle::advance(dial, dialFont);
        const QFontMetricsF dialMetrics(dialFont);
        const qreal dialLeft = rtl ? row.left() : row.right() - dialWidth;
        ElementStyle::drawRun(*painter, dialLeft, middle + (dialMetrics.ascent() - dialMetrics.descent()) / 2,
                              dial, dialFont, SignInStyle::muted(), Qt::LeftToRight);

        const QFont nameFont = ElementStyle::font(15);
        const QFontMetricsF nameMetrics(nameFont);
        const qreal room = row.width() - CountryMark::kWidth - dialWidth - 32;
        const QString name =
            nameMetrics.elidedText(PhoneNumbers::countryNameFa(*country), Qt::ElideRight, room);
        const qreal nameWidth = nameMetrics.horizontalAdvance(name);
        const qreal nameLeft = rtl ? mark.left() - 12 - nameWidth : mark.right() + 12;
        ElementStyle::drawRun(*painter, nameLeft, middle + (nameMetrics.ascent() - nameMetrics.descent()) / 2,
                              name, nameFont, theme.text(), option.direction);
        painter->restore();
    }
};

} // namespace

// The rows shown, as pointers into the country table.
class CountryListModel final : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<const PhoneCountry*> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size()) return {};
        const PhoneCountry* country = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return PhoneNumbers::countryNameFa(*country);
        case Qt::UserRole:
            return QVariant::fromValue(country);
        default:
            return {};
        }
    }

  private:
    QList<const PhoneCountry*> m_rows;
};

void CountryMark::paint(QPainter& painter, const QRectF& box, QStringView iso, const QColor& textColour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ElementStyle::withAlpha(textColour, 70), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(textColour);
    painter.setFont(monoFont(12, QFont::Bold));
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(box, Qt::AlignCenter, iso.toString());
    painter.restore();
}

CountryPicker::CountryPicker(QWidget* parent)
    : QWidget(parent), m_search(new QLineEdit), m_list(new QListView), m_model(new CountryListModel(this)) {
    setObjectName(QStringLiteral("countryPicker"));
    setLayoutDirection(Qt::RightToLeft);
    // Part of the phone page, which stays editable while the books are read-only.
    viewerEditableScreen(this);
    setMaximumWidth(kMaxWidth);
    ElementStyle::followTheme(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 18, 16, 14);
    column->setSpacing(10);

    m_search->setObjectName(QStringLiteral("countrySearch"));
    m_search->setPlaceholderText(QStringLiteral("جستجوی کشور یا پیششماره"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(ElementStyle::glyphIcon(Glyphs::search, SignInStyle::muted()),
                        QLineEdit::LeadingPosition);
    SignInStyle::styleField(m_search, SignInStyle::teal());
    m_search->setLayoutDirection(Qt::RightToLeft);
    m_search->installEventFilter(this);
    column->addWidget(m_search);

    m_list->setObjectName(QStringLiteral("countryList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CountryRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);

    m_model->setRows(matching(QString()));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setRows(matching(text));
        m_list->scrollToTop();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_model->rowCount() > 0) choose(m_model->index(0));
    });
    connect(m_list, &QListView::clicked, this, &CountryPicker::choose);
    connect(m_list, &QListView::activated, this, &CountryPicker::choose);
}

QList<const PhoneCountry*> CountryPicker::matching(const QString& search) {
    QString withoutPlus = search;
    withoutPlus.remove(QLatin1Char('+'));
    withoutPlus = withoutPlus.trimmed();
    const QString digits = PhoneNumbers::asciiDigits(search);
    // Persian digits are not ASCII digits, so they are searched as text.
    const bool byDialCode = !digits.isEmpty() && digits == withoutPlus;
    const QString query = byDialCode ? digits : search.trimmed().toLower();

    QList<const PhoneCountry*> rows;
    for (const PhoneCountry& country : PhoneNumbers::countries()) {
        const bool keep = query.isEmpty() || country.dialCode.startsWith(query) ||
                          country.nameEn.toString().toLower().contains(query) ||
                          country.nameFa.contains(query) || country.iso.toString().toLower() == query;
        if (keep) rows << &country;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PhoneCountry* a, const PhoneCountry* b) { return rankOf(*a) < rankOf(*b); });
    return rows;
}

QCoro::Task<const PhoneCountry*> CountryPicker::pick(QWidget* context) {
    const std::optional<QVariant> chosen = co_await AppDialog::showShell(context, new CountryPicker);
    const PhoneCountry* country = nullptr;
    if (chosen && chosen->canConvert<const PhoneCountry*>()) country = chosen->value<const PhoneCountry*>();
    co_return country;
}

QSize CountryPicker::sizeHint() const {
    return {kMaxWidth, kMaxHeight};
}

void CountryPicker::choose(const QModelIndex& index) {
    if (!index.isValid()) return;
    AppDialog::close(this, index.data(Qt::UserRole));
}

bool CountryPicker::eventFilter(QObject* watched, QEvent* event) {
    // Down from the search field goes on into the list.
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        m_list->setFocus();
        m_list->setCurrentIndex(m_model->index(0));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CountryPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_search->setFocus();
}

void CountryPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::current().surface());
    painter.drawRoundedRect(QRectF(rect()), kPickerRadius, kPickerRadius);
}

#include "moc_CountryPicker.cpp"
