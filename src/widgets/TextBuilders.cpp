#include "widgets/TextBuilders.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QBrush>

namespace TextBuilders {

QColor themeText() { return AppTheme::current().text(); }

TextBlock* text(const QString& content, qreal pixelSize, std::optional<int> weight, int maxLines) {
    auto* block = new TextBlock(content);
    block->setTextFont(ElementStyle::font(pixelSize, weight));
    block->setMaxLines(maxLines);
    return block;
}

TextBlock* mutedText(const QString& content, qreal pixelSize, int maxLines) {
    TextBlock* block = text(content, pixelSize, std::nullopt, maxLines);
    block->setColor(Database::mutedText());
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, block,
                     [block] { block->setColor(Database::mutedText()); });
    return block;
}

TextBlock* themedText(const QString& content, qreal pixelSize, int weight, QColor (*colour)(),
                      Qt::Alignment alignment) {
    auto* block = new TextBlock(content);
    block->setTextFont(ElementStyle::font(pixelSize, weight));
    block->setPaint([colour](const QRectF&) { return QBrush(colour()); });
    block->setHorizontalAlignment(alignment);
    return block;
}

QString rightToLeftLines(const QStringList& lines) {
    QStringList marked;
    for (const QString& line : lines)
        marked << line + QChar(0x200F);
    return marked.join(QLatin1Char('\n'));
}

} // namespace TextBuilders
