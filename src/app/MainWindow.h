// The program's one window. Pages are stacked inside it by later parts of the
// program; for now it is the empty right-to-left frame.
#pragma once

#include <QMainWindow>

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

protected:
    void hideEvent(QHideEvent* event) override;
};
