#include "accounting/ui/EditorFaces.h"

#include "narrow/FactorPhoneLayout.h"

#include <QPushButton>

namespace EditorFaces {

bool showFaceForWidth(QWidget* page, FactorPhoneLayout& narrow, QWidget& wide, bool* phoneShown) {
    const bool phone = narrow.isPhoneLayout(page);
    const bool changed = phone != *phoneShown;
    *phoneShown = phone;
    wide.setVisible(!phone);
    narrow.phoneView()->setVisible(phone);
    if (auto* help = page->findChild<QPushButton*>(QStringLiteral("help"), Qt::FindDirectChildrenOnly))
        help->setVisible(!phone);
    return changed;
}

} // namespace EditorFaces
