#include "invoice/ui/InvoiceLogo.h"

#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "core/MainController.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace InvoiceLogo {

namespace {
int renders = 0;

// The last logo drawn: an editor redraws its header often, the logo seldom
// changes. Its file is still read each time, so a new logo shows at once.
struct Kept {
    QByteArray svg;
    int height = 0;
    std::optional<QPixmap> picture;
};
Kept& kept() {
    static Kept last;
    return last;
}
} // namespace

int logoRenders() { return renders; }

std::optional<QPixmap> drawBusinessLogo(int height) {
    const std::optional<QByteArray> svg = BusinessLogo::read(Database::mainCTRL().logoPath());
    if (!svg || height <= 0) return std::nullopt;
    Kept& last = kept();
    if (last.height == height && last.svg == *svg) return last.picture;
    last = {*svg, height, std::nullopt};
    ++renders;
    QSvgRenderer renderer(*svg);
    if (!renderer.isValid()) return std::nullopt;
    const QSize natural = renderer.defaultSize();
    const QSize size = natural.isEmpty() ? QSize(height, height)
                                         : natural.scaled(10 * height, height, Qt::KeepAspectRatio);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    last.picture = picture;
    return picture;
}

void showBusinessLogo(QLabel* label, int height) {
    if (!label) return;
    label->setAlignment(Qt::AlignCenter);
    // Only what changed is set: a style sheet set again restyles the label.
    const auto styleWith = [label](const QString& sheet) {
        if (label->styleSheet() != sheet) label->setStyleSheet(sheet);
    };
    if (const std::optional<QPixmap> picture = drawBusinessLogo(height)) {
        if (!label->text().isEmpty()) label->setText(QString());
        styleWith(QString());
        if (label->pixmap().cacheKey() != picture->cacheKey()) label->setPixmap(*picture);
        return;
    }
    if (!label->pixmap().isNull()) label->setPixmap(QPixmap());
    const QString none = QStringLiteral("بدون\nلوگو");
    if (label->text() != none) label->setText(none);
    styleWith(QStringLiteral("color:#FB8C00;font-size:12px;"));
}

} // namespace InvoiceLogo
