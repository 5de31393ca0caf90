// The narrow layouts' bottom sheet: a modal panel over the page's window,
// on a scrim that dismisses it, with a drag handle, a title line, the
// caller's contents (rebuilt on every relayout of the layout) and a confirm
// button "تأیید" that only closes it.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class PhoneLayoutState;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

using PhoneSheetBuilder = std::function<QList<QWidget*>(QWidget* sheetContext)>;

class PhoneSheet final : public QWidget {
    Q_OBJECT
  public:
    PhoneSheet(QWidget* page, PhoneLayoutState* state, const QColor& accent, PhoneSheetBuilder builder,
               const QString& title, QWidget* trailing);
    ~PhoneSheet() override;

    // Closes the sheet; `finished` fires once, also when the sheet goes
    // with its window.
    void dismiss();
    bool isFinished() const { return m_finished; }
    QWidget* panel() const { return m_panel; }
    QWidget* contents() const { return m_contents; }
    QLabel* titleLabel() const { return m_title; }
    QPushButton* confirmButton() const { return m_confirm; }
    QWidget* trailing() const { return m_trailing; }
    // The open sheets over a window, the top one last.
    static QList<PhoneSheet*> openOver(const QWidget* window);

  Q_SIGNALS:
    void finished();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void rebuild();
    void place();
    void finish();

    QPointer<QWidget> m_page;
    QColor m_accent;
    PhoneSheetBuilder m_builder;
    QWidget* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_contents = nullptr;
    QVBoxLayout* m_contentsLayout = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_trailing = nullptr;
    QPushButton* m_confirm = nullptr;
    bool m_finished = false;
};
