#include "invoice/ui/InvoiceLogo.h"

#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "core/MainController.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace InvoiceLogo {

std::optional<QPixmap> drawBusinessLogo(int height) {
    const std::optional<QByteArray> svg = BusinessLogo::read(Database::mainCTRL().logoPath());
    if (!svg || height <= 0) return std::nullopt;
    QSvgRenderer renderer(*svg);
    if (!renderer.isValid()) return std::nullopt;
    const QSize natural = renderer.defaultSize();
    const QSize size =
        natural.isEmpty() ? QSize(height, height) : natural.scaled(10 * height, height, Qt::KeepAspectRatio);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return picture;
}

void showBusinessLogo(QLabel* label, int height) {
    if (!label) return;
    label->setAlignment(Qt::AlignCenter);
    if (const std::optional<QPixmap> picture = drawBusinessLogo(height)) {
        label->setText(QString());
        label->setStyleSheet(QString());
        label->setPixmap(*picture);
        return;
    }
    label->setPixmap(QPixmap());
    label->setText(QStringLiteral("بدون\nلوگو"));
    label->setStyleSheet(QStringLiteral("color:#FB8C00;font-size:12px;"));
}

} // namespace InvoiceLogo
