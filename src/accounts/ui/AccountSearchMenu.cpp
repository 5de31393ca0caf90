#include "accounts/ui/AccountSearchMenu.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/JsonFields.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QVBoxLayout>

AccountSearchMenu::AccountSearchMenu(Json accounts, QString selectedTag, Options options, QWidget* parent)
    : QWidget(parent), m_accounts(std::move(accounts)), m_selected(std::move(selectedTag)),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("AccountSearchMenu"));
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("accountSearch"));
    m_field->setPlaceholderText(m_options.hint);
    QFont font = m_field->font();
    font.setPixelSize(13);
    m_field->setFont(font);
    const QColor accent = m_options.accent.isValid() ? m_options.accent : AccountsUi::muted();
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 12px; padding: 6px 10px; }"
                       "QLineEdit:focus { border: 1.5px solid %2; }")
            .arg(ElementStyle::hexWithAlpha(accent, 22), accent.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_field);
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    // The menu filters its own list, so that digits match whichever way
    // they were typed; the completer shows what is left.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(8);
    QAbstractItemView* popup = m_completer->popup();
    popup->setMaximumHeight(kMenuHeight);
    // Like the other pickers: right to left, a rounded card in the theme's
    // surface with the accent marking the current entry.
    popup->setLayoutDirection(Qt::RightToLeft);
    // The completer gives the list its rows' height and 3 pixels a side for
    // the frame: border and padding stay within that, or a short list scrolls.
    const AppTheme& theme = AppTheme::current();
    popup->setStyleSheet(
        QStringLiteral("QListView { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 2px; outline: none; }"
                       "QListView::item { padding: 8px 10px; border-radius: 8px; }"
                       "QListView::item:selected, QListView::item:hover { background: %4; color: %2; }")
            .arg(theme.surface().name(), theme.text().name(), theme.outlineVariant().name(),
                 ElementStyle::hexWithAlpha(accent, 40)));
    m_field->setLayoutDirection(Qt::RightToLeft);
    m_field->setCompleter(m_completer);
    m_field->installEventFilter(this);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& label) { choose(label); });
    connect(m_field, &QLineEdit::textEdited, this, [this] { offer(); });
    rebuild();
}

QString AccountSearchMenu::entryLabel(const Json& account) {
    const bool bank = JsonFields::textOf(account, "_kind") == QLatin1String("bank");
    return JsonFields::textOf(account, "Name") + QStringLiteral(" (") +
           (bank ? QStringLiteral("بانک") : QStringLiteral("صندوق")) + QStringLiteral(") • ") +
           AmountText::formatShown(AccountConfig::accountBalance(account)) +
           QLatin1Char(' ') +
           AccountsUi::unitName(AccountsUi::currencyOf(account));
}

QString AccountSearchMenu::key() const {
    const int count = m_accounts.is_array() ? int(m_accounts.size()) : 0;
    return QStringLiteral("acct-") + QString::number(count) + QLatin1Char('-') + m_selected;
}

void AccountSearchMenu::update(Json accounts, QString selectedTag) {
    const QString before = key();
    m_accounts = std::move(accounts);
    m_selected = std::move(selectedTag);
    if (key() != before) {
        rebuild();
        return;
    }
    // Same count and selection: the entries follow, the typed text stays.
    const QString typed = m_field->text();
    m_labels.clear();
    m_tags.clear();
    if (m_accounts.is_array())
        for (const Json& account : m_accounts) {
            m_labels << entryLabel(account);
            m_tags << JsonFields::textOf(account, "Tag");
        }
    if (m_field->text() != typed) m_field->setText(typed);
    m_model->setStringList(shownEntries());
}

void AccountSearchMenu::rebuild() {
    m_labels.clear();
    m_tags.clear();
    QString shown;
    if (m_accounts.is_array())
        for (const Json& account : m_accounts) {
            const QString tag = JsonFields::textOf(account, "Tag");
            m_labels << entryLabel(account);
            m_tags << tag;
            if (shown.isEmpty() && !m_selected.isEmpty() && tag == m_selected) shown = m_labels.last();
        }
    // A selection no offered account has shows the hint.
    m_field->setText(shown);
    m_model->setStringList(m_labels);
}

QStringList AccountSearchMenu::shownEntries() const {
    const QString typed = AmountText::searchKey(m_field->text());
    QStringList left;
    for (const QString& label : m_labels)
        if (AmountText::searchKey(label).contains(typed)) left << label;
    return left;
}

void AccountSearchMenu::choose(const QString& label) {
    const qsizetype at = m_labels.indexOf(label);
    if (at < 0) return;
    // The caller's redraw with the new tag renews the field.
    if (m_options.onSelected) m_options.onSelected(m_tags.at(at));
}

void AccountSearchMenu::offer() {
    // The field showing the chosen account's label offers all accounts.
    m_model->setStringList(m_labels.contains(m_field->text()) ? m_labels : shownEntries());
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}

bool AccountSearchMenu::eventFilter(QObject* watched, QEvent* event) {
    // The list shows on entering the field or clicking it, not only after typing.
    // Focus coming back from the list itself or from another window does not
    // open it again.
    bool opens = event->type() == QEvent::MouseButtonRelease;
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        opens = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
    }
    if (watched == m_field && opens && m_field->isEnabled() && !m_completer->popup()->isVisible()) offer();
    return QWidget::eventFilter(watched, event);
}

QSize AccountSearchMenu::sizeHint() const {
    return {kDefaultWidth, m_field->sizeHint().height()};
}

#include "moc_AccountSearchMenu.cpp"
