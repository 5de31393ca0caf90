#include "widgets/StaleRecordDialog.h"

#include "widgets/AppDialog.h"
#include "widgets/ElementStyle.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"

#include <QPointer>
#include <QPushButton>

namespace StaleRecordDialog {

QCoro::Task<OpenedRecord::Answer> ask(QWidget* context, QColor accent, OpenedRecord::Question question) {
    QPushButton* theirs = AppDialogShell::textButton(OpenedRecord::takeTheirsLabel(), accent);
    QPushButton* mine = AppDialogShell::filledButton(OpenedRecord::keepMineLabel(), accent);
    theirs->setObjectName(QStringLiteral("takeTheirs"));
    mine->setObjectName(QStringLiteral("keepMine"));
    QObject::connect(theirs, &QPushButton::clicked, theirs, [theirs] {
        AppDialog::close(theirs, int(OpenedRecord::Answer::takeTheirs));
    });
    QObject::connect(mine, &QPushButton::clicked, mine, [mine] {
        AppDialog::close(mine, int(OpenedRecord::Answer::keepMine));
    });
    auto* text = new TextBlock(OpenedRecord::message(question));
    text->setObjectName(QStringLiteral("staleMessage"));
    text->setTextFont(ElementStyle::font(12.5));
    text->setLineHeight(1.7);
    QCoro::Task<std::optional<int>> shown = AppDialog::showAppDialog<int>(
        context, accent, Glyphs::warning, OpenedRecord::title(question.found), text,
        {.subtitle = QString(), .actions = {theirs, mine}, .maxWidth = AppDialog::kConfirmWidth});
    const std::optional<int> answer = co_await std::move(shown);
    co_return answer ? OpenedRecord::Answer(*answer) : OpenedRecord::Answer::cancel;
}

OpenedRecord::Ask asker(QWidget* context, QColor accent) {
    QPointer<QWidget> where(context);
    return [where, accent](OpenedRecord::Question question) -> QCoro::Task<OpenedRecord::Answer> {
        if (!where) co_return OpenedRecord::Answer::cancel;
        OpenedRecord::Answer answer = co_await ask(where, accent, std::move(question));
        co_return answer;
    };
}

void reopen(QWidget* form, QWidget* fresh) {
    Navigator* navigator = PageKit::navigatorOf(form);
    if (!navigator || navigator->top() != form) {
        delete fresh;
        return;
    }
    navigator->pop();
    navigator->push(fresh);
}

} // namespace StaleRecordDialog
