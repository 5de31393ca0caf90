#include "widgets/AccentFormTheme.h"

#include "widgets/AppTheme.h"

#include <QVBoxLayout>

AccentFormTheme::AccentFormTheme(const QColor& accent, QWidget* content, QWidget* parent)
    : QWidget(parent), accent_(accent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setAccent(accent);
}

void AccentFormTheme::setAccent(const QColor& accent) {
    accent_ = accent;
    // Palettes set on widgets give way to style sheets once a style sheet is
    // in force (the program's always is), so the changes are rules that
    // cascade over the program's: the theme's primary colour (the text of
    // buttons), the selection colour, and the edge of a focused field.
    QColor selection = accent_;
    selection.setAlpha(selectionAlpha);
    const QString colour = accent_.name(QColor::HexArgb);
    setStyleSheet(QStringLiteral("* { selection-background-color: %1; }\n"
                                 "QPushButton:enabled, QToolButton:enabled { color: %2; }\n"
                                 "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus"
                                 " { border: %3px solid %2; }")
                      .arg(selection.name(QColor::HexArgb), colour)
                      .arg(focusBorderWidth));
}

QColor AccentFormTheme::accentFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* form = qobject_cast<const AccentFormTheme*>(w)) return form->accent();
    return AppTheme::current().primary();
}

#include "moc_AccentFormTheme.cpp"
