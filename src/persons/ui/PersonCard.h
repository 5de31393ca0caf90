// A person as the persons list shows it: the card in its three sizes, the
// balance figure, the round card action and the detail dialog.
#pragma once

#include "container/Json.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QTimer;
class TextBlock;

namespace PersonsUi {

// The first non-empty first item of "Mobiles", "Phones", "Emails".
QString _primaryContact(const Json& person);

// What a balance shows: settled, or the rounded absolute amount and its side.
struct BalanceLook {
    bool settled = false;
    QString figure; // grouped, without a sign; "تسویه" when settled
    QString badge;  // "بی‌حساب", "بدهکار" or "بستانکار"
};
BalanceLook balanceLook(double amount, const QString& code);

class _BalanceFigure final : public QWidget {
    Q_OBJECT
  public:
    _BalanceFigure(double amount, const QString& code, qreal size, QWidget* parent = nullptr);
    const BalanceLook& look() const { return m_look; }
    QColor tone() const;

  private:
    double m_amount;
    BalanceLook m_look;
};

// A round action: the icon on a tint of its colour; its label is its tooltip.
class _CardAction final : public QAbstractButton {
    Q_OBJECT
  public:
    _CardAction(char32_t icon, const QString& tooltip, std::function<QColor()> colour, int diameter,
                QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    char32_t m_icon;
    std::function<QColor()> m_colour;
    int m_diameter;
};

class _PersonCard final : public QWidget {
    Q_OBJECT
  public:
    enum class Size { tiny, compact, normal };
    struct Callbacks {
        std::function<void()> tap{};
        std::function<void()> longPress{};
        std::function<void()> edit{};
        std::function<void()> remove{};
    };
    _PersonCard(Json person, double balance, QString code, Size size, bool selected, bool selecting,
                Callbacks callbacks, QWidget* parent = nullptr);

    Size size() const { return m_size; }
    bool isSelected() const { return m_selected; }
    static int heightOf(Size size);
    static constexpr int kLongPressMs = 500;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A right click is the desktop's long press.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // A name its line cannot hold takes the id's line too, in the largest
    // size down to three quarters of its own that shows it whole there.
    void fitName();

    Json m_person;
    Size m_size;
    bool m_selected;
    Callbacks m_callbacks;
    QTimer* m_hold;
    bool m_held = false;
    TextBlock* m_name = nullptr;
    TextBlock* m_idUnder = nullptr;
    TextBlock* m_idBeside = nullptr;
    qreal m_nameSize = 0;
};

// The person's details, balance and bank accounts; "ویرایش" closes it and
// runs onEdit.
QCoro::Task<void> showPersonDetailDialog(QWidget* context, Json person, std::function<void()> onEdit,
                                         QString code, double balance);

} // namespace PersonsUi
