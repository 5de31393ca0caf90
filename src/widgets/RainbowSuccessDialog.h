// Tells the user that a long operation succeeded (a backup made, a backup
// restored): a card in a rainbow frame with a check mark, the title, the
// message and a detail line, and, when the operation produced a file, a box
// from which that file can be dragged out of the program.
#pragma once

#include "widgets/Glyphs.h"

#include <QLinearGradient>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

class FileDragBox;

struct RainbowSuccessOptions {
    QList<QWidget*> extraActions{}; // before the close button, in this order; taken
    std::optional<QString> filePath{};
};

class RainbowSuccessDialog final : public QWidget {
    Q_OBJECT
public:
    using Options = RainbowSuccessOptions;

    static constexpr std::array<QRgb, 5> kRainbow{0xFFFF5F6D, 0xFFFFB347, 0xFF4BD37B, 0xFF2CC5E8, 0xFF7B6CF6};
    static constexpr QRgb kGlow = 0xFF2CC5E8;
    static constexpr QRgb kFileColour = 0xFF2CC5E8;
    static constexpr QRgb kDetailGrey = 0xFF9E9E9E;
    static constexpr char32_t kZipIcon = Glyphs::folderZip;
    static constexpr char32_t kCheckIcon = Glyphs::check;
    static constexpr int kCardWidth = 420;
    static constexpr qreal kFrameWidth = 2.5;
    static constexpr qreal kRadius = 22;
    static constexpr int kGlowRoom = 18;

    static QString dragHint() { return QStringLiteral("برای ذخیره در جای دیگر، بکشید و رها کنید"); }

    RainbowSuccessDialog(const QString& title, const QString& message, const QString& detail,
                         const Options& options = {}, QWidget* parent = nullptr);

    // Shows the dialog modally over the window of `context`; completes when
    // it closes.
    static QCoro::Task<void> showRainbowSuccessDialog(QWidget* context, const QString& title,
                                                      const QString& message, const QString& detail,
                                                      const Options& options = {});

    // The rainbow across a rectangle, from its top right to its bottom left.
    static QLinearGradient rainbow(const QRectF& over);

    FileDragBox* dragBox() const { return m_dragBox; }

    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FileDragBox* m_dragBox = nullptr;
};
