// The factory reset's dialogs: three confirmation steps (what goes, three
// acknowledgements, the typed phrase), the progress that cannot be dismissed,
// and the result or the failure. FactoryResetService does the work; a failed
// pre-reset backup or verification erases nothing and says so.
#pragma once

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

class FactoryResetDialog {
  public:
    static constexpr char32_t kStepIcon = 0xF083;
    static constexpr char32_t kCrossMark = 0xE5CD;
    static constexpr char32_t kCheckMark = 0xE5CA;
    static constexpr char32_t kDoneIcon = 0xF0BE;
    static constexpr char32_t kFailedIcon = 0xF8B6;

    // True only when the reset ran to its end (the session is then ended);
    // false when a step was cancelled, the calling screen went away or the
    // reset failed.
    static QCoro::Task<bool> runFactoryResetFlow(QWidget* context);

    // The steps, each true only for its confirming button.
    static QCoro::Task<bool> _confirmStepOne(QWidget* context);
    static QCoro::Task<bool> _confirmStepTwo(QWidget* context);
    static QCoro::Task<bool> _confirmStepThree(QWidget* context);
    static QCoro::Task<bool> _performReset(QWidget* context);
};
