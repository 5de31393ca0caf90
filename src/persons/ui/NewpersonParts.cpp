// The person form's shared pieces: fields, captions, remove buttons and the
// keys of its lists.
#include "persons/ui/NewpersonParts.h"

#include "persons/ui/PersonsUiParts.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace NewpersonUi {

QLineEdit* lineField(const QString& name, const QString& placeholder, char32_t icon, bool ltr) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setLayoutDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    edit->setAlignment(ltr ? Qt::AlignLeft : Qt::AlignRight);
    if (icon) edit->addAction(ElementStyle::glyphIcon(icon, PersonsUi::_personsTone(), 20), QLineEdit::LeadingPosition);
    edit->setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 8px; }"));
    // Enter goes on to the next control, as Tab does.
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit] {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(edit, &tab);
    });
    return edit;
}

QWidget* labelled(const QString& caption, QWidget* field) {
    PageKit::Labelled sizes;
    sizes.captionSize = 11.5;
    sizes.spacing = 3;
    return PageKit::labelled(caption, field, sizes);
}

QAbstractButton* removeButton(const QString& name) {
    QAbstractButton* button =
        ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف"), [] { return PersonsUi::personsTones().outflow(); });
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QString listKey(Newperson::ListKind kind) {
    static const char* keys[] = {"Mobiles", "Phones", "Emails", "PostalCodes", "Addresses"};
    return QString::fromLatin1(keys[kind]);
}

void forgetNames(QWidget* removed) {
    removed->setObjectName(QString());
    for (QObject* child : removed->findChildren<QObject*>()) child->setObjectName(QString());
}

} // namespace NewpersonUi
