// The program's modal dialogs: any content in the common frame, a yes-or-no
// question, and a page's help in steps. Each completes when its dialog closes;
// a click beside the dialog or Escape dismisses it.
#pragma once

#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/Glyphs.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// One step of a help dialog.
struct HelpStep {
    char32_t icon = 0;
    QString title{};
    QString text{};
};

struct ConfirmDialogOptions {
    QString cancelLabel = QStringLiteral("انصراف");
    // Red everywhere, whatever the accent: deletions and other steps that
    // cannot be undone.
    bool danger = false;
};

class AppDialog {
public:
    static constexpr QRgb kDanger = 0xFFD32F2F;
    static constexpr char32_t kHelpIcon = Glyphs::help;
    static constexpr char32_t kNoteIcon = Glyphs::lightbulb;
    static constexpr int kConfirmWidth = 420;
    static constexpr int kHelpWidth = 520;

    // Shows the body in the common frame as a modal dialog over the window
    // of `context`. Completes with the value that a control inside closed it
    // with (see close()), or with nothing when it was dismissed or closed
    // with a value of another type.
    template <typename T = QVariant>
    static QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, const QColor& accent, char32_t icon,
                                                       const QString& title, QWidget* body,
                                                       const AppDialogShellOptions& options = {}) {
        QCoro::Task<std::optional<QVariant>> shown =
            showShell(context, new AppDialogShell(icon, title, accent, body, options));
        if constexpr (std::is_same_v<T, QVariant>)
            return shown;
        else
            return as<T>(std::move(shown));
    }

    // Closes the dialog that holds `inside` with a value; without one the
    // dialog counts as dismissed.
    static void close(QWidget* inside, std::optional<QVariant> value = std::nullopt);

    // Asks a yes-or-no question. True only when the confirm button was
    // pressed; the cancel button, a click beside the dialog and Escape all
    // give false.
    static QCoro::Task<bool> showConfirmDialog(QWidget* context, const QColor& accent, char32_t icon,
                                               const QString& title, const QString& message,
                                               const QString& confirmLabel,
                                               const ConfirmDialogOptions& options = {});

    // Says why something is not done and what to do first, with one button
    // ("متوجه شدم", named "refusal-ok"); each line of the text is a paragraph
    // named "refusal".
    // Completes when the dialog closes.
    static QCoro::Task<void> showRefusalDialog(QWidget* context, const QColor& accent, const QString& title,
                                               const QString& text);

    // Before a delete: when `refusal` holds why the records are kept, says it
    // under `refusedTitle` and answers false; else asks `question`, with what
    // only refers to the records (`uses`, may be empty) named before the
    // warning that it cannot be undone. True only when the user confirmed.
    struct DeleteQuestion {
        QString refusedTitle;
        std::optional<QString> refusal;
        QString title;
        QString question;
        QString uses;
    };
    static QCoro::Task<bool> askBeforeDelete(QWidget* context, const QColor& accent, DeleteQuestion asked);

    // Explains a page: an introduction, the steps and a note. Completes when
    // the dialog closes.
    static QCoro::Task<void> showHelpDialog(QWidget* context, const QColor& accent, const QString& title,
                                            const QString& introduction, const QList<HelpStep>& steps,
                                            const QString& note);

    // The frames these dialogs show, for the look alone.
    static AppDialogShell* confirmShell(const QColor& accent, char32_t icon, const QString& title,
                                        const QString& message, const QString& confirmLabel,
                                        const ConfirmDialogOptions& options = {});
    static AppDialogShell* refusalShell(const QColor& accent, const QString& title, const QString& text);
    static AppDialogShell* helpShell(const QColor& accent, const QString& title, const QString& introduction,
                                     const QList<HelpStep>& steps, const QString& note);

    // Shows a frame (or any card) modally; completes with its closing value.
    static QCoro::Task<std::optional<QVariant>> showShell(QWidget* context, QWidget* card);

private:
    template <typename T>
    static QCoro::Task<std::optional<T>> as(QCoro::Task<std::optional<QVariant>> shown) {
        const std::optional<QVariant> value = co_await std::move(shown);
        std::optional<T> result;
        if (value && value->metaType() == QMetaType::fromType<T>()) result = value->template value<T>();
        co_return result;
    }
};
