#include "invoice/ui/InvoiceLogo.h"

#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "core/MainController.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace InvoiceLogo {

void paint(QLabel* label, int height) {
    label->setAlignment(Qt::AlignCenter);
    const std::optional<QByteArray> svg = BusinessLogo::read(Database::mainCTRL().logoPath());
    QSvgRenderer renderer(svg.value_or(QByteArray()));
    if (svg && renderer.isValid()) {
        const QSize size = renderer.defaultSize().isEmpty() ? QSize(height, height)
                                                            : renderer.defaultSize().scaled(height * 10, height, Qt::KeepAspectRatio);
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter);
        painter.end();
        label->setStyleSheet(QString());
        label->setPixmap(picture);
        return;
    }
    label->setPixmap(QPixmap());
    label->setText(QStringLiteral("بدون\nلوگو"));
    label->setStyleSheet(QStringLiteral("color:#FB8C00;font-size:12px;"));
}

} // namespace InvoiceLogo
