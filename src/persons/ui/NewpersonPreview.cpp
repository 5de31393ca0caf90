// What the person form shows as it is typed in: the preview card with its
// avatar, the name's error after a save was tried, the identifier's status
// and the opening balance in words.
#include "persons/ui/Newperson.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "core/Units.h"
#include "persons/PersonGroups.h"
#include "persons/PersonsService.h"
#include "persons/ui/PersonsUiParts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/RoundedCard.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using JsonFields::textOf;
using PersonRecord::IdStatus;
using namespace PersonsUi;

// ---- preview ----

QWidget* Newperson::_preview() {
    auto* card = new RoundedCard;
    card->setObjectName(QStringLiteral("preview"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* avatar = new PersonsUi::Avatar(60, 20);
    avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar = avatar;
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    m_previewName = TextBuilders::text(QString(), 17, QFont::Bold, 1);
    m_previewName->setObjectName(QStringLiteral("previewName"));
    words->addWidget(m_previewName);
    auto* tags = new QHBoxLayout;
    m_previewGroup = TextBuilders::text(QString(), 12, QFont::Medium, 1);
    m_previewGroup->setObjectName(QStringLiteral("previewGroup"));
    m_previewId = TextBuilders::mutedText(QString(), 12, 1);
    m_previewId->setObjectName(QStringLiteral("previewId"));
    tags->addWidget(m_previewGroup);
    tags->addWidget(m_previewId);
    tags->addStretch(1);
    words->addLayout(tags);
    row->addLayout(words, 1);
    auto* balance = new QVBoxLayout;
    balance->setSpacing(2);
    balance->addWidget(TextBuilders::mutedText(QStringLiteral("مانده اول دوره"), 11.5, 1));
    m_previewAmount = TextBuilders::text(QString(), 22, QFont::Bold, 1);
    m_previewAmount->setObjectName(QStringLiteral("previewAmount"));
    m_previewSide = TextBuilders::text(QString(), 12, QFont::Medium, 1);
    m_previewSide->setObjectName(QStringLiteral("previewSide"));
    balance->addWidget(m_previewAmount);
    balance->addWidget(m_previewSide);
    row->addLayout(balance);
    card->body()->addLayout(row);
    return card;
}

void Newperson::_refresh() {
    if (!m_save) return;
    const LedgerTones tone = PersonsUi::personsTones();
    const QString name = m_name->text().trimmed();
    const QString family = m_family->text().trimmed();
    m_nameError->setColor(tone.danger());
    m_nameError->setVisible(m_submitted && name.isEmpty() && family.isEmpty());
    m_addParent->setVisible(!m_parentShown);
    m_parentRow->setVisible(m_parentShown);

    // The number's status.
    const bool taken = m_idStatus == IdStatus::taken;
    const QColor idColour = taken ? tone.outflow() : tone.inflow();
    m_idLine->setText(m_idStatus == IdStatus::automatic ? QStringLiteral("خودکار")
                      : taken                           ? QStringLiteral("این شناسه قبلاً استفاده شده")
                                                        : QStringLiteral("شناسه آزاد است"));
    m_idLine->setColor(idColour);
    // A style sheet repolishes the field and its children: set only when the
    // colour changes, not on every keystroke.
    if (std::exchange(m_idStyled, idColour) != idColour)
        m_id->setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 8px; color: %1; border: 1px solid %1; "
                                           "border-radius: 6px; }")
                                .arg(idColour.name()));
    if (auto* action = m_id->findChild<QAction*>(QStringLiteral("idAction"));
        action && (m_idIconTaken != taken || m_idIconColour != idColour)) {
        m_idIconTaken = taken;
        m_idIconColour = idColour;
        action->setIcon(ElementStyle::glyphIcon(taken ? Glyphs::update : Glyphs::restartAlt, idColour, 20));
        action->setToolTip(taken ? QStringLiteral("اولین شناسه خالی") : QStringLiteral("شناسه خودکار"));
    }

    // The opening balance.
    const double value = amount();
    const QColor sideColour = m_creditor ? tone.inflow() : tone.outflow();
    if (std::exchange(m_amountStyled, sideColour) != sideColour) {
        QPalette palette = m_amount->palette();
        palette.setColor(QPalette::Text, sideColour);
        m_amount->setPalette(palette);
    }
    m_words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + Database::moneyUnitName(m_unit)
                               : QString());
    m_words->setVisible(value > 0);
    const int unitAt = m_unitMenu->findData(m_unit);
    m_unitMenu->setCurrentIndex(unitAt >= 0 ? unitAt : std::max(0, m_unitMenu->findData(QStringLiteral("IRT"))));

    // The preview.
    Json typed = Json::object({{"Name", m_name->text().toStdString()}, {"Family", m_family->text().toStdString()}});
    const QColor avatar = QColor::fromRgba(PersonRecord::avatarColor(typed));
    static_cast<PersonsUi::Avatar*>(m_avatar)->set(avatar, PersonRecord::initials(typed));
    const QString full = PersonRecord::fullName(typed);
    m_previewName->setText(full.isEmpty() ? QStringLiteral("نام شخص") : full);
    if (full.isEmpty())
        m_previewName->setColor(tone.isDark() ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x75, 0x75, 0x75));
    else
        m_previewName->setColor(AppTheme::current().text());
    const QString groupName =
        m_group.isEmpty() ? QString()
                          : PersonGroups::_groupName(Json::object({{"GroupTag", m_group.toStdString()}}),
                                                     Database::personCTRL().get("PersonsGroup"));
    m_previewGroup->setText(groupName.isEmpty() ? QStringLiteral("بدون گروه") : groupName);
    m_previewGroup->setColor(groupName.isEmpty() ? QColor(0x9E, 0x9E, 0x9E) : avatar);
    m_previewId->setText(QStringLiteral("شناسه ") + m_id->text());
    if (value != 0) {
        m_previewAmount->setText(AmountText::formatWhole(value));
        m_previewAmount->setColor(sideColour);
        m_previewSide->setText((m_creditor ? QStringLiteral("بستانکار") : QStringLiteral("بدهکار")) +
                               QStringLiteral(" • ") + Database::moneyUnitName(m_unit));
        m_previewSide->setColor(sideColour);
        m_previewSide->show();
    } else {
        m_previewAmount->setText(QStringLiteral("تسویه"));
        m_previewAmount->setColor(AppTheme::current().text());
        m_previewSide->hide();
    }
    m_save->setEnabled(!m_saving);
}
