#include "widgets/LeaveQuestion.h"

#include "widgets/AppDialog.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/UnsavedWork.h"

#include <QCloseEvent>
#include <QPointer>

LeaveQuestion::LeaveQuestion(QWidget* page, std::function<QColor()> accent, QString message)
    : QObject(page), m_page(page), m_accent(std::move(accent)), m_message(std::move(message)) {}

bool LeaveQuestion::unsaved() const {
    const UnsavedWork* work = UnsavedWork::of(m_page);
    return work && !work->unsavedItems().isEmpty();
}

void LeaveQuestion::closePage() {
    Navigator* nav = PageKit::navigatorOf(m_page);
    if (!nav || nav->top() != m_page) return;
    m_closing = true;
    nav->pop();
}

QCoro::Task<void> LeaveQuestion::leave() {
    if (m_asking) co_return;
    QPointer<LeaveQuestion> self(this);
    if (!unsaved()) {
        closePage();
        Q_EMIT settled();
        co_return;
    }
    m_asking = true;
    ConfirmDialogOptions options;
    options.cancelLabel = QStringLiteral("خروج بدون ذخیره");
    QCoro::Task<std::optional<QVariant>> asking = AppDialog::showShell(
        m_page, AppDialog::confirmShell(m_accent(), Glyphs::save, QStringLiteral("ذخیره تغییرات؟"), m_message,
                                        QStringLiteral("ذخیره و خروج"), options));
    const std::optional<QVariant> answer = co_await std::move(asking);
    // The question belongs to the page: both are gone together.
    if (!self) co_return;
    m_asking = false;
    // A tap beside the question: the page stays with its edits.
    if (!answer) {
        Q_EMIT settled();
        co_return;
    }
    if (answer->toBool()) {
        QCoro::Task<bool> saving = UnsavedWork::of(m_page)->saveUnsaved();
        const bool stored = co_await std::move(saving);
        if (!self) co_return;
        if (stored) closePage();
    } else {
        closePage();
    }
    Q_EMIT settled();
}

void LeaveQuestion::onClose(QCloseEvent* event) {
    if (m_closing || !unsaved()) {
        event->accept();
        return;
    }
    event->ignore();
    leave();
}

#include "moc_LeaveQuestion.cpp"
