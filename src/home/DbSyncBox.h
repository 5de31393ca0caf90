// The sync box of the home header while the books are kept on the server: a
// green or red sync glyph with the connection in its tooltip, and one turn of
// the glyph for every step of the storage's change counter (a save to the
// server, a refresh from another computer).
#pragma once

#include <QWidget>

class HeaderButton;
class QVariantAnimation;

class DbSyncBox final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTurnMs = 900;

    explicit DbSyncBox(QWidget* parent = nullptr);
    bool healthy() const;
    QColor statusColour() const;
    QString tooltipText() const;
    HeaderButton* button() const { return button_; }
    // The turn running now (0 … 1), and how many are still owed.
    QVariantAnimation* turn() const { return turn_; }
    int turnsOwed() const { return owed_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void follow();
    void pulse(int revision);
    void startTurn();

    HeaderButton* button_;
    QWidget* glyph_;
    QVariantAnimation* turn_;
    int revision_;
    int owed_ = 0;
};
