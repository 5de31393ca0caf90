#include "expenses/ui/ExpencesUi.h"

#include "core/Units.h"
#include "expenses/ExpenceRecords.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>

namespace ExpencesUi {

bool dark() { return AppTheme::current().isDark(); }

QColor tone() { return QColor::fromRgba(ExpenceRecords::expencesTone(dark())); }

QColor actionFill() { return QColor::fromRgba(ExpenceRecords::kActionFill); }

QColor outflow() { return LedgerTones::of().outflow(); }

QColor muted() { return AppTheme::current().onSurfaceVariant(); }

QColor warning() { return LedgerTones::of().warning(); }

QString unitName(const QString& code) { return Database::moneyUnitName(code); }

QWidget* titleBar(QWidget* page, const QString& title, char32_t icon, QColor (*titleColour)(), int alpha) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 8, 12, 8);
    QPointer<QWidget> owner(page);
    auto* back = new AppBackButton(tone(), [owner] {
        if (!owner) return;
        if (Navigator* nav = PageKit::navigatorOf(owner); nav && nav->top() == owner) nav->pop();
    });
    back->setFocusPolicy(Qt::NoFocus);
    line->addWidget(back);
    line->addStretch(1);
    auto* glyph = new IconBox(icon, titleColour(), {.box = 24, .glyphSize = 22});
    line->addWidget(glyph);
    TextBlock* text = TextBuilders::text(title, 17, QFont::Bold, 1);
    text->setObjectName(QStringLiteral("title"));
    line->addWidget(text);
    line->addStretch(1);
    // Balances the back button so the title stays centred.
    auto* spacer = new QWidget;
    spacer->setFixedWidth(back->sizeHint().width());
    line->addWidget(spacer);
    const auto paint = [bar, back, glyph, text, titleColour, alpha] {
        bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(tone(), alpha)));
        back->setColour(tone());
        glyph->setColour(titleColour());
        text->setColor(titleColour());
    };
    paint();
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, bar, paint);
    return bar;
}

QWidget* hintNote(const QString& text) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("hintNote"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 8, 10, 8);
    auto* glyph = new IconBox(kWarning, warning(), {.box = 20, .glyphSize = 18});
    line->addWidget(glyph);
    TextBlock* words = TextBuilders::text(text, 12);
    words->setObjectName(QStringLiteral("hintText"));
    line->addWidget(words, 1);
    const auto paint = [box, glyph, words] {
        const QColor colour = warning();
        box->setStyleSheet(QStringLiteral("#hintNote { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(ElementStyle::hexWithAlpha(colour, 28), ElementStyle::hexWithAlpha(colour, 90)));
        glyph->setColour(colour);
        words->setColor(colour);
    };
    paint();
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, box, paint);
    return box;
}

} // namespace ExpencesUi
