#include "rates/ui/CurrencyConversionBanner.h"

#include "core/AmountText.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/ExchangeRatesPage.h"
#include "rates/ui/ExchangeRatesUi.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <cmath>

using namespace ExchangeRatesUi;

namespace {

QColor toneOf(const CurrencyConverter& converter) {
    return conversionIsIncomplete(converter) ? orangeTone() : amberTone();
}

// A compact chip that opens the rate dialog of its unit; its text is laid
// out right to left whatever it starts with (a digit, here).
class ToneChip final : public QPushButton {
  public:
    ToneChip(const QString& label, std::function<QColor()> tone, bool warning)
        : m_tone(std::move(tone)), m_warning(warning) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFont(ElementStyle::font(12, QFont::Medium));
        ElementStyle::followTheme(this);
    }
    QSize sizeHint() const override {
        const qreal textWidth = ElementStyle::advance(text(), font());
        return QSize(int(std::ceil(textWidth)) + 24 + (m_warning ? 20 : 0), 30);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QColor tone = m_tone();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ElementStyle::withAlpha(tone, underMouse() ? 56 : 36));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QColor ink = toneText(tone);
        qreal right = width() - 12;
        if (m_warning) {
            ElementStyle::drawGlyph(painter, QRectF(right - 16, (height() - 16) / 2.0, 16, 16),
                                    Glyphs::warning, 16, ink);
            right -= 20;
        }
        const QFontMetricsF metrics(font());
        const qreal textWidth = ElementStyle::advance(text(), font());
        const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
        ElementStyle::drawRun(painter, right - textWidth, baseline, text(), font(), ink, Qt::RightToLeft);
    }

  private:
    std::function<QColor()> m_tone;
    bool m_warning;
};

QPushButton* chip(const QString& label, QColor (*tone)(), bool warning) {
    return new ToneChip(label, tone, warning);
}

// Pushes the rates page; runs `after` once it is closed.
void openRatesPage(QWidget* from, std::function<void()> after) {
    auto* page = new ExchangeRatesPage;
    if (after) QObject::connect(page, &QObject::destroyed, page, [after] { after(); });
    PageKit::openPage(from, page);
}

class HintTile final : public QAbstractButton {
  public:
    HintTile(bool incomplete, const QStringList& notes, bool compact) : m_incomplete(incomplete) {
        setObjectName(QStringLiteral("conversionHint"));
        setProperty("incomplete", incomplete);
        setFixedSize(compact ? QSize(40, 54) : QSize(48, 78));
        setCursor(Qt::PointingHandCursor);
        QStringList lines;
        lines << (m_incomplete ? QStringLiteral("برخی مبالغ به دلیل نبود نرخ ارز در جمع‌ها نیامده‌اند.")
                               : QStringLiteral("در محاسبه این ارقام تبدیل ارز انجام شده است."));
        lines << notes;
        lines << QStringLiteral("برای دیدن یا تغییر نرخ‌ها ضربه بزنید.");
        setToolTip(TextBuilders::rightToLeftLines(lines));
        connect(this, &QAbstractButton::clicked, this, [this] { openRatesPage(this, {}); });
        ElementStyle::followTheme(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const QColor tone = m_incomplete ? orangeTone() : amberTone();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ElementStyle::withAlpha(tone, 110), 1));
        painter.setBrush(ElementStyle::withAlpha(tone, underMouse() ? 50 : 32));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const qreal side = std::min(width(), height()) * 0.5;
        ElementStyle::drawGlyph(
            painter,
            QRectF(QPointF(0, 0), QSizeF(side, side)).translated((width() - side) / 2, (height() - side) / 2),
            m_incomplete ? Glyphs::warning : Glyphs::currencyExchange, side, toneText(tone));
    }

  private:
    bool m_incomplete;
};

} // namespace

bool conversionIsIncomplete(const CurrencyConverter& converter) {
    return !converter.missingCounts().empty() || converter.unavailableMain().has_value();
}

QAbstractButton* _conversionHintTile(const CurrencyConverter& converter, bool compact) {
    return new HintTile(conversionIsIncomplete(converter), converter.notes(), compact);
}

QAbstractButton* _conversionHintTile(bool incomplete, const QStringList& notes, bool compact) {
    return new HintTile(incomplete, notes, compact);
}

CurrencyConversionBanner::CurrencyConversionBanner(CurrencyConverter converter,
                                                   std::function<void()> recompute, QWidget* parent)
    : QWidget(parent), m_converter(std::move(converter)), m_recompute(std::move(recompute)) {
    setObjectName(QStringLiteral("CurrencyConversionBanner"));
    setLayoutDirection(Qt::RightToLeft);
    rebuild();
    if (ExchangeRateController* rates = _rates())
        connect(rates, &ExchangeRateController::changed, this,
                [this, fetching = rates->fetching()]() mutable {
                    // Only the fetch control follows the store; the rest is the report's.
                    if (_rates() && _rates()->fetching() != fetching) {
                        fetching = _rates()->fetching();
                        rebuild();
                    }
                });
}

void CurrencyConversionBanner::rebuild() {
    if (QLayout* old = layout()) {
        PageKit::clearLayout(old);
        delete old;
    }
    ExchangeRateController* rates = _rates();
    m_shown = rates && m_converter.hasForeignConversion();
    if (!m_shown) {
        setFixedHeight(0);
        hide();
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    show();
    const QColor tone = toneOf(m_converter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    auto* group = new QWidget;
    auto* wrap = new WrapLayout(group, 8, 6);
    QPointer<CurrencyConversionBanner> self(this);
    auto opensDialog = [self](QPushButton* button, const QString& code) {
        QObject::connect(button, &QPushButton::clicked, button, [self, code] {
            [](QPointer<CurrencyConversionBanner> banner, QString unit) -> QCoro::Task<void> {
                const bool saved = co_await showRateEditDialog(banner, unit);
                if (saved && banner && banner->m_recompute) banner->m_recompute();
            }(self, code);
        });
    };

    auto* headline = new QWidget;
    auto* headRow = new QHBoxLayout(headline);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(6);
    headRow->addWidget(new IconBox(Glyphs::currencyExchange, toneText(tone), {.box = 20, .glyphSize = 18}));
    TextBlock* title =
        TextBuilders::text(QStringLiteral("مبالغ این گزارش به «") + unitName(m_converter.target()) +
                               QStringLiteral("» تبدیل شده‌اند — با نرخ فعلی"),
                           13, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("headline"));
    title->setPaint([tone](const QRectF&) { return QBrush(toneText(tone)); });
    headRow->addWidget(title);
    wrap->addWidget(headline);
    for (const QString& code : m_converter.ratesUsed()) {
        QPushButton* button =
            chip(QStringLiteral("۱ ") + unitName(code) + QStringLiteral(" = ") +
                     AmountText::formatNumber(rateIn(m_converter.tomanPerUnit(), code).value_or(0)) +
                     QStringLiteral(" تومان"),
                 amberTone, false);
        button->setObjectName(QStringLiteral("rate-") + code);
        opensDialog(button, code);
        wrap->addWidget(button);
    }
    for (const auto& [code, count] : m_converter.missingCounts()) {
        QPushButton* button = chip(QStringLiteral("نرخ ") + unitName(code) + QStringLiteral(" ثبت نشده — ") +
                                       QString::number(count) + QStringLiteral(" مبلغ در جمع نیامده"),
                                   orangeTone, true);
        button->setObjectName(QStringLiteral("missing-") + code);
        opensDialog(button, code);
        wrap->addWidget(button);
    }
    if (const std::optional<QString>& main = m_converter.unavailableMain()) {
        QPushButton* button = chip(QStringLiteral("واحد اصلی «") + unitName(*main) +
                                       QStringLiteral("» نرخ ندارد — گزارش به تومان است"),
                                   orangeTone, false);
        button->setObjectName(QStringLiteral("unavailableMain"));
        opensDialog(button, *main);
        wrap->addWidget(button);
    }
    row->addWidget(group, 1);

    if (rates->apiEnabled()) {
        if (rates->fetching()) {
            auto* busy = new IconBox(Glyphs::cloudDownload, AppTheme::current().disabledText(),
                                     {.box = 28, .glyphSize = 20});
            busy->setObjectName(QStringLiteral("fetching"));
            row->addWidget(busy, 0, Qt::AlignTop);
        } else {
            QAbstractButton* fetch =
                ButtonBuilders::iconButton(Glyphs::cloudDownload, QStringLiteral("دریافت نرخ از API"),
                                           [tone] { return toneText(tone); });
            fetch->setObjectName(QStringLiteral("fetch"));
            connect(fetch, &QAbstractButton::clicked, this, [self] {
                [](QPointer<CurrencyConversionBanner> banner) -> QCoro::Task<void> {
                    const bool updated = co_await fetchRatesInteractive(banner);
                    if (updated && banner && banner->m_recompute) banner->m_recompute();
                }(self);
            });
            row->addWidget(fetch, 0, Qt::AlignTop);
        }
    }
    QAbstractButton* settings = ButtonBuilders::iconButton(
        Glyphs::settings, QStringLiteral("تنظیمات نرخ ارز"), [tone] { return toneText(tone); });
    settings->setObjectName(QStringLiteral("settings"));
    connect(settings, &QAbstractButton::clicked, this, [self] {
        if (!self) return;
        openRatesPage(self, [self] {
            if (self && self->m_recompute) self->m_recompute();
        });
    });
    row->addWidget(settings, 0, Qt::AlignTop);
    update();
}

void CurrencyConversionBanner::paintEvent(QPaintEvent*) {
    if (!m_shown) return;
    const QColor tone = toneOf(m_converter);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ElementStyle::withAlpha(tone, 110), 1));
    painter.setBrush(ElementStyle::withAlpha(tone, 28));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

#include "moc_CurrencyConversionBanner.cpp"
