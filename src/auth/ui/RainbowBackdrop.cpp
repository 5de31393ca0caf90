#include "auth/ui/RainbowBackdrop.h"

#include "auth/ui/SignInStyle.h"
#include "widgets/AppTheme.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

RainbowBackdrop::RainbowBackdrop(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    const AppTheme& theme = AppTheme::current();
    m_dark = theme.isDark();
    m_surface = theme.surface();
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this,
            [this] { setLook(AppTheme::current().isDark(), AppTheme::current().surface()); });
}

void RainbowBackdrop::setLook(bool dark, const QColor& surface) {
    if (dark == m_dark && surface == m_surface) return;
    m_dark = dark;
    m_surface = surface;
    m_cache = QImage();
    update();
}

QImage RainbowBackdrop::paint(QSize size, bool dark, const QColor& surface) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(surface);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal shorter = std::min(w, h);
    const int alpha = dark ? 70 : 95;
    for (int i = 0; i < 5; ++i) {
        const qreal a = 2 * std::numbers::pi * i / 5;
        const qreal s = i % 2 == 0 ? 1 : -1;
        const QPointF centre((0.5 + 0.38 * std::cos(a + i)) * w,
                             (0.5 + 0.34 * std::sin(s * a + 0.7 * i)) * h);
        const qreal radius = (0.55 + 0.08 * std::sin(2 * a)) * shorter;
        QColor colour = QColor::fromRgba(SignInStyle::kRainbow[i]);
        QRadialGradient disc(centre, radius);
        colour.setAlpha(alpha);
        disc.setColorAt(0, colour);
        colour.setAlpha(0);
        disc.setColorAt(1, colour);
        painter.setBrush(disc);
        painter.drawEllipse(centre, radius, radius);
    }
    return image;
}

void RainbowBackdrop::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (m_cache.size() != pixels) {
        m_cache = paint(pixels, m_dark, m_surface);
        m_cache.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_cache);
}

#include "moc_RainbowBackdrop.cpp"
