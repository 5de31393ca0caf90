#include "persons/ui/PersonsUiParts.h"

#include "accounts/RecordReferences.h"
#include "widgets/AppTheme.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/RoundedCard.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace PersonsUi {

LedgerTones personsTones() {
    return LedgerTones::of(QColor::fromRgba(kAccentLight), QColor::fromRgba(kAccentDark));
}

QColor _personsTone() { return personsTones().accent(); }

AppDialog::DeleteQuestion deleteQuestion(const QStringList& tags, const QString& name, bool selection) {
    // A person the books still use is not deleted: the refusal says why; what
    // only refers to the person (a payroll profile) is named in the question.
    if (selection)
        return {QStringLiteral("این اشخاص حذف نمی‌شوند"), RecordReferences::personsRefusal(tags),
                QStringLiteral("حذف اشخاص"), QString::number(tags.size()) + QStringLiteral(" نفر حذف شوند؟"),
                RecordReferences::personsQuestion(tags, true)};
    return {QStringLiteral("این شخص حذف نمی‌شود"), RecordReferences::personsRefusal(tags), QStringLiteral("حذف شخص"),
            QStringLiteral("«") + (name.isEmpty() ? QStringLiteral("این شخص") : name) + QStringLiteral("» حذف شود؟"),
            RecordReferences::personsQuestion(tags)};
}

RoundedCard* section(char32_t icon, const QString& title, const QString& subtitle) {
    auto* card = new RoundedCard;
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

Avatar::Avatar(int diameter, qreal textSize, QColor colour, QString initials)
    : m_colour(colour), m_initials(std::move(initials)), m_textSize(textSize) {
    setFixedSize(diameter, diameter);
}

void Avatar::set(QColor colour, QString initials) {
    m_colour = colour;
    m_initials = std::move(initials);
    update();
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Database::fillUnder(m_colour)); // under white initials
    painter.drawEllipse(rect());
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(int(m_textSize));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_initials);
}

} // namespace PersonsUi
