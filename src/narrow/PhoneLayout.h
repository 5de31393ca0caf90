// src/narrow/ holds the narrow layouts below 600 pixels of window width:
// isPhoneLayout, the sheets, fields, chips and cards, FactorPhoneLayout over
// the editor host contract FactorPhoneHost (its view and app bar; the body in
// FactorPhoneBody.cpp, rows and totals in FactorPhoneRows.cpp, the swipeable
// row card in PhoneSwipeCard.cpp), FactorListPhoneLayout over the list host
// contract PhoneListHost (the list page and its cards in PhoneListBody.cpp, the
// filter sheet in PhoneFilterSheet.cpp); the editors and workspaces switch to
// them on resize and keep every edit.
//
// The switch between the wide and the narrow layouts of the invoice pages,
// and the keyboard inset the narrow ones make room for.
#pragma once

#include <QObject>
#include <QtGlobal>
#include <optional>

class QWidget;

class PhoneLayout {
  public:
    static constexpr qreal kNarrowBelow = 600;

    // Narrow below 600 logical pixels; exactly 600, and a width that is not
    // a number, are wide.
    static bool isPhoneLayout(qreal width);
    // The width of the window that shows `context`.
    static qreal widthOf(const QWidget* context);
};

// The height the on-screen keyboard covers at the bottom of the view. Read
// from QInputMethod::keyboardRectangle() (0 on desktops); tests set it.
class KeyboardInset final : public QObject {
    Q_OBJECT
  public:
    static KeyboardInset& instance();
    static qreal bottom();
    // A value in force until reset with nullopt; emits changed.
    static void setForTests(std::optional<qreal> inset);

  Q_SIGNALS:
    void changed();

  private:
    KeyboardInset();
    std::optional<qreal> m_forced;
};
