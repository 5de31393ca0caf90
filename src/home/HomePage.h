// The home screen. A placeholder until the home hub is built: it says so and
// nothing else.
#pragma once

#include <QWidget>

class HomePage final : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);
};
