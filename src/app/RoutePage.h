// The route "/": the exit guard around the phone gate, around the sign-in
// gate, around the home page. The bottom page of the window's page stack.
#pragma once

#include <QWidget>

class RoutePage final : public QWidget {
    Q_OBJECT
public:
    explicit RoutePage(QWidget* parent = nullptr);
};
