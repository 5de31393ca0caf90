// Screen pieces of the settings page: the titled card a tab's groups stand
// in, a choice of several options (one segmented bar, or chips that wrap on
// narrow windows), and the logo area that takes a dropped or chosen SVG file.
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class LedgerHeader;
class QVBoxLayout;
class TextBlock;

namespace SettingsUi {

// The page's accent: teal.
QColor accent();

// A card with a header (icon, title, optional subtitle) over its controls;
// a danger card is edged in the danger colour.
class SectionCard final : public QWidget {
    Q_OBJECT
  public:
    SectionCard(char32_t icon, const QString& title, const QString& subtitle, bool danger = false,
                QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }
    LedgerHeader* header() const { return m_header; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_danger;
    LedgerHeader* m_header;
    QVBoxLayout* m_body;
};

// One option of a choice.
struct ChoiceOption {
    QString value;
    QString label;
    char32_t icon = 0; // 0: none
};

// A choice of one option among several, bound to a value its owner sets.
// `chips` lays the options out as chips that wrap; otherwise they form one
// bar as wide as it is given, which scrolls sideways when it does not fit.
class Choice final : public QWidget {
    Q_OBJECT
  public:
    Choice(QList<ChoiceOption> options, const QString& selected, QWidget* parent = nullptr);
    const QString& selected() const { return m_selected; }
    void setSelected(const QString& value);
    void setChips(bool chips);
    bool chips() const { return m_chips; }
    // The option buttons, in the options' order.
    QList<QAbstractButton*> buttons() const;

  Q_SIGNALS:
    void chosen(const QString& value);

  private:
    void rebuild();
    void restyle();

    QList<ChoiceOption> m_options;
    QString m_selected;
    bool m_chips = false;
    bool m_built = false;
    QWidget* m_holder = nullptr;
};

// The logo area: the logo when there is one, with a small round button that
// removes it; otherwise an upload prompt. A click elsewhere asks for a file;
// files dragged from other programs may be dropped on it.
class LogoArea final : public QWidget {
    Q_OBJECT
  public:
    explicit LogoArea(QWidget* parent = nullptr);

    // The logo's SVG bytes, or empty for the prompt.
    void setLogo(const QByteArray& svg);
    bool showsLogo() const { return !m_svg.isEmpty(); }
    bool isDragging() const { return m_dragging; }
    QAbstractButton* removeButton() const { return m_remove; }
    // How many times the logo was drawn from its SVG: once per logo, size
    // and pixel ratio, not once per paint.
    int logoRenders() const { return m_logoRenders; }

  Q_SIGNALS:
    void pickRequested();
    void removeRequested();
    // At least one file was dropped; every local path, in order.
    void filesDropped(const QStringList& paths);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void setDragging(bool dragging);

    QByteArray m_svg;
    // The logo as last drawn, for the size and pixel ratio it was drawn at.
    QPixmap m_drawn;
    QSize m_drawnSize;
    int m_logoRenders = 0;
    bool m_dragging = false;
    QAbstractButton* m_remove;
};

} // namespace SettingsUi
