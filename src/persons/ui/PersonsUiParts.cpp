#include "persons/ui/PersonsUiParts.h"

#include "widgets/AppTheme.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace PersonsUi {

QColor _personsTone() {
    return LedgerTones::of(QColor::fromRgba(kAccentLight), QColor::fromRgba(kAccentDark)).accent();
}

Card::Card(QWidget* parent) : QWidget(parent), m_body(new QVBoxLayout(this)) {
    m_body->setContentsMargins(16, 14, 16, 16);
    m_body->setSpacing(8);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(path, AppTheme::current().surface());
    painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
    painter.drawPath(path);
}

Card* section(char32_t icon, const QString& title, const QString& subtitle) {
    auto* card = new Card;
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* box = new IconBox(icon, _personsTone(),
                            {.box = 34, .glyphSize = 20, .tintAlpha = 30, .radius = 10, .weight = 400});
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, box,
                     [box] { box->setColour(_personsTone()); });
    head->addWidget(box, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(TextBuilders::text(title, 15, QFont::Bold, 1));
    words->addWidget(TextBuilders::mutedText(subtitle, 11.5));
    head->addLayout(words, 1);
    card->body()->addLayout(head);
    card->body()->addSpacing(4);
    return card;
}

} // namespace PersonsUi
