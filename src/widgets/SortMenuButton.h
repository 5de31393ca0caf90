// The sort menu of the list pages: an icon button in the page's accent that
// opens a menu of keyed items; the current key is bold and checked, drawn in
// the accent. Each page gives its own keys.
#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>
#include <functional>
#include <vector>

struct SortItem {
    QString key;
    QString label;
    char32_t icon = 0; // none: no icon
};

class _SortMenuButton final : public QToolButton {
    Q_OBJECT
  public:
    _SortMenuButton(const QString& current, std::vector<SortItem> items, const QColor& accent,
                    std::function<void(QString)> onChoose, QWidget* parent = nullptr);
    static SortItem _sortItem(const QString& key, const QString& label, char32_t icon = 0) {
        return {key, label, icon};
    }
};
