// The program's one window: the frame that every page, dialog and sheet lives
// in. It puts the light or dark theme and the text font in force and holds the
// page stack inside the Escape handler.
#pragma once

#include "widgets/AppTheme.h"

#include <QMainWindow>
#include <QString>

class EscapeToBack;
class Navigator;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // The settings read once when the window is built; later theme switches
    // go through AppTheme::setDarkMode.
    struct Settings {
        bool darkMode = false;
        QString fontFamily = AppTheme::defaultTextFamily();
    };

    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(const Settings& settings, QWidget* parent = nullptr);
    // The connection guard watches this window's books: it stops with it.
    ~MainWindow() override;

    Navigator* navigator() const { return navigator_; }
    EscapeToBack* escapeToBack() const { return escapeToBack_; }

protected:
    void hideEvent(QHideEvent* event) override;
    // Once the exit guard watches the window, it answers every close request.
    void closeEvent(QCloseEvent* event) override;

private:
    Navigator* navigator_;
    EscapeToBack* escapeToBack_;
};
