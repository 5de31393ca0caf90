// The modal connection-lost dialog: while the books cannot be used (the server
// does not answer and no offline copy is open, a save failed, another computer
// changed the same records) it blocks work, counts down to the next check and
// offers a retry and the connection settings; for a conflict it offers to
// read the books again. It closes itself once the problem is gone or
// read-only mode took over. No Escape, no click beside it.
#pragma once

#include <QColor>
#include <QWidget>

class BusyRing;
class IconBox;
class QPushButton;
class TextBlock;

class ConnectionLostDialog final : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kLostColour = 0xFFD32F2F;     // red 700
    static constexpr QRgb kLostButtonText = 0xFFC62828; // red 800
    static constexpr QRgb kConflictColour = 0xFFE65100; // orange 900

    explicit ConnectionLostDialog(QWidget* parent = nullptr);

    // The conflict view is shown (else the lost-connection view).
    bool conflictView() const { return m_conflictView; }
    QString statusText() const;
    QPushButton* settingsButton() const { return m_settings; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* reloadButton() const { return m_reload; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    // Shows the conflict view with its text; false/true for the checking flag.
    void _conflict(const QString& problem, bool checking);

    bool m_conflictView = false;
    TextBlock* m_title;
    TextBlock* m_problem;
    TextBlock* m_note;
    QWidget* m_status;
    BusyRing* m_spinner;
    IconBox* m_statusIcon;
    TextBlock* m_statusText;
    QPushButton* m_settings;
    QPushButton* m_retry;
    QPushButton* m_reload;
};
