#include "accounts/ui/AccountSearchMenu.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/JsonFields.h"
#include "widgets/AppFonts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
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
            .arg(QColor(accent.red(), accent.green(), accent.blue(), 22).name(QColor::HexArgb), accent.name()));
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
    m_completer->popup()->setMaximumHeight(kMenuHeight);
    m_field->setCompleter(m_completer);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& label) { choose(label); });
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_model->setStringList(shownEntries());
        if (typed.isEmpty())
            m_completer->popup()->hide();
        else
            m_completer->complete();
    });
    rebuild();
}

QString AccountSearchMenu::entryLabel(const Json& account) {
    const bool bank = JsonFields::textOf(account, "_kind") == QLatin1String("bank");
    return JsonFields::textOf(account, "Name") + QStringLiteral(" (") +
           (bank ? QStringLiteral("بانک") : QStringLiteral("صندوق")) + QStringLiteral(") • ") +
           AmountText::formatNumber(AccountConfig::accountBalance(account)) + QLatin1Char(' ') +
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

QSize AccountSearchMenu::sizeHint() const {
    return {kDefaultWidth, m_field->sizeHint().height()};
}
