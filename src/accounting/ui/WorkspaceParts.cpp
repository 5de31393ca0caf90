#include "accounting/ui/WorkspaceParts.h"

#include "widgets/PageSlider.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace WorkspaceParts {

QWidget* buildTabChip(const TabChip& chip, const std::function<void()>& onClose, const std::function<void()>& onOpen) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tabChip%1").arg(chip.index));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    const QColor& tone = chip.tone;
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(chip.current ? QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                          .arg(box->objectName(),
                                               QColor(tone.red(), tone.green(), tone.blue(), 40).name(QColor::HexArgb),
                                               chip.currentBorder.name())
                                    : QStringLiteral("#%1 { border: 1px solid #33888888; border-radius: 8px; }")
                                          .arg(box->objectName()));
    if (onClose) {
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("chipClose"));
        close->setText(QStringLiteral("×"));
        if (chip.hasUnsaved) close->setStyleSheet(QStringLiteral("color: #e91e63;"));
        QObject::connect(close, &QToolButton::clicked, close, onClose);
        row->addWidget(close);
        if (chip.hasUnsaved) {
            auto* dot = new QLabel(QStringLiteral("●"));
            dot->setObjectName(QStringLiteral("unsavedDot"));
            dot->setStyleSheet(QStringLiteral("color: #e91e63; font-size: 8px;"));
            row->addWidget(dot);
        }
    }
    if (chip.leading) row->addWidget(chip.leading);
    auto* title = new QPushButton;
    title->setObjectName(QStringLiteral("chipTitle"));
    title->setFlat(true);
    title->setText(chip.title);
    if (!chip.toolTip.isEmpty()) title->setToolTip(chip.toolTip);
    if (chip.bold) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    QObject::connect(title, &QPushButton::clicked, title, onOpen);
    row->addWidget(title);
    return box;
}

void swapListPage(PageSlider* pages, QWidget* wideList, QPointer<QWidget>& phoneBody, bool narrow, int index,
                  const std::function<QWidget*()>& buildNarrowBody) {
    QWidget* listPage = narrow ? buildNarrowBody() : wideList;
    QWidget* gone = narrow ? wideList : phoneBody.data();
    pages->removeWidget(gone);
    pages->insertWidget(0, listPage);
    pages->jumpTo(index);
    if (narrow) {
        phoneBody = listPage;
    } else {
        delete gone;
        phoneBody = nullptr;
    }
}

} // namespace WorkspaceParts
