// src/settings/ holds the settings page (Setting: its tabs; its own cards,
// switch, choice bar and logo area in SettingsParts).
//
// The settings page: the business details printed on invoices and reports
// (edited live, written when saved), the invoice logo, the theme, the home
// screen's summary strip and arrangement, the production stock rule, how
// long ago the last backup was made, and, each in a tab, the panels of the
// exchange rates, the storage, the users and the account phone. Which tabs
// show follows who is signed in.
#pragma once

#include "storage/WriteOutcome.h"

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class SwitchToggle;
class TextBlock;

namespace SettingsUi {
class Choice;
class LogoArea;
} // namespace SettingsUi

class Setting final : public QWidget {
    Q_OBJECT
  public:
    explicit Setting(QWidget* parent = nullptr);

    // Asks for one SVG file; an empty path when cancelled. The system's file
    // dialog unless replaced (tests).
    static inline std::function<QString(QWidget* context)> chooseSvgFile;

    // The tabs shown, in order.
    QStringList tabNames() const;
    QString currentTab() const;
    void selectTab(const QString& name);
    // The body of a tab, shown or not.
    QWidget* tabBody(const QString& name) const;
    // The text field of a "jobSpec" key.
    QLineEdit* field(const QString& key) const;
    QPushButton* saveButton() const { return m_save; }
    QAbstractButton* themeButton() const { return m_themeButton; }
    SettingsUi::LogoArea* logoArea() const { return m_logo; }
    SettingsUi::Choice* summaryChoice() const { return m_summary; }
    SettingsUi::Choice* arrangementChoice() const { return m_arrangement; }
    SwitchToggle* negativeStockSwitch() const { return m_negativeStock; }
    TextBlock* backupLine() const { return m_backupLine; }
    QColor backupLineColour() const { return m_backupColour; }
    TextBlock* aboutTitle() const { return m_aboutTitle; }
    TextBlock* versionText() const { return m_version; }
    QWidget* dangerZone() const { return m_danger; }
    bool isSaving() const { return m_saving; }
    bool isSavingLogo() const { return m_savingLogo; }

    // Writes "jobSpec" and says whether the books took it.
    QCoro::Task<void> _saveJobSpec();
    void _pickSvgFile();
    // Copies the file over the logo and writes its path.
    QCoro::Task<void> _saveLogo(QString source);
    QCoro::Task<void> _removeLogo();
    QCoro::Task<void> _setDarkMode(bool dark);
    void _loadVersion();
    // What a drop of these files does: the first is taken when it is SVG.
    void dropFiles(const QStringList& paths);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Tab {
        QString name;
        QWidget* body;
        bool adminOnly;
    };

    void build();
    QWidget* titleBar();
    QWidget* _tabBody(QWidget* content) const;
    QWidget* _businessTab();
    QWidget* _appearanceTab();
    QWidget* _operationsTab();
    QWidget* _dangerZone();
    QWidget* _logoPicker();
    QWidget* _aboutTab();
    QWidget* ratesTab();
    QWidget* accountTab();
    QWidget* _field(const QString& caption, const QString& key);

    void refreshTabs();
    void refreshLogo();
    void refreshBackupLine();
    void refreshThemeButton();
    void follow(const QString& key);
    // Tells what became of a write of a setting: the success text only when
    // stored.
    void tell(const WriteOutcome& outcome, const QString& success, const QString& failureCaption);

    QWidget* m_content = nullptr;
    QString m_versionText;
    QList<Tab> m_allTabs;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QMap<QString, QLineEdit*> m_fields;
    QPushButton* m_save = nullptr;
    SettingsUi::LogoArea* m_logo = nullptr;
    SettingsUi::Choice* m_summary = nullptr;
    SettingsUi::Choice* m_arrangement = nullptr;
    SwitchToggle* m_negativeStock = nullptr;
    TextBlock* m_backupLine = nullptr;
    TextBlock* m_aboutTitle = nullptr;
    TextBlock* m_version = nullptr;
    QWidget* m_danger = nullptr;
    QColor m_backupColour;
    QAbstractButton* m_themeButton = nullptr;
    bool m_saving = false;
    bool m_savingLogo = false;
    bool m_started = false;
};
