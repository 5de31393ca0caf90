// A box from which the user drags a file out of the program (a backup, a PDF)
// into a folder or another program. The drag offers the file as a file
// reference and, when a format is given, its contents under that format's
// MIME type, read from disk only when the receiving program asks for them.
// Copying is the only operation: the file stays where it is. A missing file
// makes the box inert.
#pragma once

#include "widgets/Glyphs.h"

#include <QColor>
#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QDrag;
class QVariantAnimation;
class TextBlock;

// What a file's contents are: a uniform type identifier and a MIME type.
struct FileFormat {
    QString uti{};
    QString mimeType{};
    static FileFormat zip() {
        return {QStringLiteral("public.zip-archive"), QStringLiteral("application/zip")};
    }
    static FileFormat pdf() { return {QStringLiteral("com.adobe.pdf"), QStringLiteral("application/pdf")}; }
};

// The one item of a drag: the file reference, and the contents on request.
class FileDragData final : public QMimeData {
    Q_OBJECT
public:
    FileDragData(const QString& path, const QString& suggestedName, const std::optional<FileFormat>& format);

    const QString& path() const { return m_path; }
    const QString& suggestedName() const { return m_suggestedName; }
    const std::optional<FileFormat>& format() const { return m_format; }
    // The program's own view of the item: {"path": path}.
    QVariantMap localData() const { return {{QStringLiteral("path"), m_path}}; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QString m_path;
    QString m_suggestedName;
    std::optional<FileFormat> m_format;
};

struct FileDragBoxOptions {
    std::optional<FileFormat> format{};
    QString hint{};           // empty: the default hint (full form) or the file name (dense form)
    QString shownName{};      // the file's name as shown; empty: the file name itself
    QWidget* extra = nullptr; // shown under the text, dense form only; taken
    bool dense = false;
};

class FileDragBox final : public QWidget {
    Q_OBJECT
public:
    using Options = FileDragBoxOptions;

    static constexpr int kHoverMs = 150;
    static constexpr QRgb kFileNameGrey = 0xFF757575;
    static constexpr char32_t kHandleGlyph = Glyphs::dragIndicator;

    static QString defaultHint() { return QStringLiteral("برای انتقال فایل، آن را بکشید و رها کنید"); }

    FileDragBox(const QString& path, const QString& fileName, const QColor& colour, char32_t icon,
                const Options& options = {}, QWidget* parent = nullptr);

    const QString& path() const { return m_path; }
    bool isDense() const { return m_dense; }
    bool isHovered() const { return m_hovered; }
    // The text lines shown, top to bottom (the hint, then the file name in
    // the full form).
    QStringList shownTexts() const;
    // The tint's and the border's alpha now (they move over 150 ms).
    int tintAlpha() const;
    int borderAlpha() const;

    // The drag that a pointer drag would start: null when no file exists at
    // the path.
    QDrag* createDrag();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);
    qreal hoverLevel() const;

    QString m_path;
    QString m_fileName;
    QColor m_colour;
    std::optional<FileFormat> m_format;
    bool m_dense;
    bool m_hovered = false;
    QVariantAnimation* m_hover;
    QList<TextBlock*> m_texts;
    std::optional<QPoint> m_pressedAt;
};
