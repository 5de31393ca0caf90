// The main button of a page: full width, 54 high, rounded, filled
// with the theme's primary colour, an icon before its label. While busy it
// shows a spinning ring in place of the icon and its waiting label, and
// cannot be pressed.
#pragma once

#include <QAbstractButton>

class QVariantAnimation;

class PrimaryButton final : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int kHeight = 54;

    PrimaryButton(const QString& label, char32_t icon,
                  const QString& busyLabel = QStringLiteral("لطفاً صبر کنید…"), QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The shown label follows: text() is the waiting label while busy.
    void setBusy(bool busy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void runSpinner();

    QString m_label;
    QString m_busyLabel;
    char32_t m_icon;
    bool m_busy = false;
    QVariantAnimation* m_spin;
};
