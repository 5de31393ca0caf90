// Renders screen elements to PNG files so a reviewer can look at them: each
// element in the light and the dark theme, under <test binary folder>/gallery/.
// Any Qt warning printed while an element is built or drawn fails the render.
#pragma once

#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

namespace Gallery {

inline QString folder() {
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(path);
    return path;
}

// A page-coloured sheet holding a column of elements; it keeps no minimum
// size of its own (the offscreen platform warns about one on a top-level
// window), so the picture's size is the caller's. `stretch` pushes the
// elements to the top.
inline std::unique_ptr<QWidget> sheet(const QList<QWidget*>& items, int margin = 16, bool stretch = false) {
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page.get());
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);
    for (QWidget* item : items) column->addWidget(item);
    if (stretch) column->addStretch(1);
    return page;
}

// Warnings printed while it lives.
class WarningCatcher {
public:
    WarningCatcher() {
        current() = this;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg && current()) current()->warnings << text;
        });
    }
    ~WarningCatcher() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList warnings;

private:
    static WarningCatcher*& current() {
        static WarningCatcher* catcher = nullptr;
        return catcher;
    }
    QtMessageHandler m_previous = nullptr;
};

// Builds the element once per theme, lays it out right to left at its size
// hint (or `size` when given), and saves <name>-light.png and <name>-dark.png.
// Returns the warnings printed meanwhile; empty means a clean render.
inline QStringList render(const QString& name, const std::function<std::unique_ptr<QWidget>()>& build,
                          QSize size = {}) {
    AppFonts::load();
    WarningCatcher catcher;
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        std::unique_ptr<QWidget> widget = build();
        widget->setLayoutDirection(Qt::RightToLeft);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        widget->resize(size.isValid() ? size : widget->sizeHint().expandedTo(QSize(40, 20)));
        QCoreApplication::processEvents();
        const QImage image = widget->grab().toImage();
        if (!image.save(folder() + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png")
                                                                    : QStringLiteral("-light.png"))))
            catcher.warnings << QStringLiteral("could not save ") + name;
    }
    AppTheme::setDarkMode(false);
    return catcher.warnings;
}

// A window as it is now, in the light and the dark theme once its animations
// have settled (`settle` moves the test's animation time); the theme it had
// is put back. False when a picture could not be written.
inline bool shootWindow(QWidget& window, const QString& name, const std::function<void()>& settle) {
    const bool dark = AppTheme::current().isDark();
    bool saved = true;
    for (const bool theme : {false, true}) {
        AppTheme::setDarkMode(theme);
        settle();
        const QString file = folder() + QLatin1Char('/') + name +
                             (theme ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        saved = window.grab().save(file) && saved;
    }
    AppTheme::setDarkMode(dark);
    QCoreApplication::processEvents();
    return saved;
}

// A widget as it is now, in the current theme, beside the test and, when
// TOVINEL_SCREENS_DIR is set, there too. False when a picture was not written.
inline bool shootAsShown(QWidget* widget, const QString& name) {
    QStringList folders{folder()};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    const QImage image = widget->grab().toImage();
    const QString file = name + (AppTheme::current().isDark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
    bool saved = true;
    for (const QString& where : folders) saved = QDir().mkpath(where) && image.save(where + QLatin1Char('/') + file) && saved;
    return saved;
}

} // namespace Gallery
