// The new production page: one cost method run a chosen number of times.
// It shows what will be made, the components with their stock and shortage
// marks, the production expenses entered so far and the resulting costs, all
// from the production runner; the produce button (or Ctrl+S) runs it. The
// page closes with "تولید شد" only once the books stored the run.
#pragma once

#include "container/Json.h"
#include "production/ProductionRunner.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class AccentFormTheme;
class FormColumns;
class HoldToCancelButton;
class JalaliDateField;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QBoxLayout;
class RoundedDropdownField;
class TextBlock;

class NewProduction final : public QWidget, public ShortageQuestion {
    Q_OBJECT
  public:
    // Two columns from this width of the page on.
    static constexpr int kTwoColumnsFrom = 1000;

    explicit NewProduction(QWidget* parent = nullptr);

    // The page's blue-grey accent in the current theme, and the produce fill.
    static QColor accent();
    static QColor produceFill();

    ProductionRunner& runner() { return m_runner; }
    const ProductionRunner& runner() const { return m_runner; }

    RoundedDropdownField* methodMenu() const { return m_methodMenu; }
    RoundedDropdownField* productMenu() const { return m_productMenu; }
    RoundedDropdownField* materialsMenu() const { return m_materialsMenu; }
    RoundedDropdownField* outputMenu() const { return m_outputMenu; }
    QLineEdit* multiplierField() const { return m_multiplier; }
    JalaliDateField* dateField() const { return m_date; }
    QPushButton* produceButton() const { return m_produce; }
    HoldToCancelButton* cancelButton() const { return m_cancel; }
    bool twoColumns() const { return m_twoColumns; }
    bool showsEmptyState() const;

    // The run cannot go (a deleted material, an amount without a rate, a
    // shortage while negative stock is not allowed): the produce button is off.
    bool blocked() const;
    // Why the produce button is off; empty while it is not.
    QString blockedReason() const;
    // Section 1's message; none before the first attempt.
    std::optional<QString> whatMessage() const;

    // The menus' choices, as a user's pick.
    void chooseMethod(const QString& tag);
    void chooseProduct(const QString& tag);
    void chooseMaterials(const QString& tag);
    void chooseOutputWarehouse(const QString& tag);
    void removeExpence(int index);

    QCoro::Task<void> produce();
    // The expense dialog; a returned expense joins the pending ones.
    QCoro::Task<void> addExpence();
    QCoro::Task<void> showHelp();

    QCoro::Task<bool> confirmShortage() override;

  Q_SIGNALS:
    // A produce attempt ended, whatever became of it.
    void produceEnded();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* section(const QString& number, char32_t icon, const QString& title, const QString& subtitle,
                     QVBoxLayout*& content);
    void layOut();
    void refresh();
    void restyle();
    void refreshMenus();
    void refreshPreview();
    void refreshComponents();
    void refreshExpences();
    void refreshCosts();
    void refreshBottom();
    void placeBottomBar(bool phone);
    void close();

    ProductionRunner m_runner;
    bool m_twoColumns = false;
    bool m_phone = false;
    QString m_menusKey;

    FormColumns* m_form = nullptr;
    AccentFormTheme* m_themed = nullptr;
    QWidget* m_titleBar = nullptr;
    TextBlock* m_title = nullptr;
    QWidget* m_empty = nullptr;

    QWidget* m_preview = nullptr;
    QWidget* m_whatSection = nullptr;
    QWidget* m_componentsSection = nullptr;
    QWidget* m_expencesSection = nullptr;
    QWidget* m_costSection = nullptr;
    QVBoxLayout* m_previewBody = nullptr;
    QVBoxLayout* m_menusBody = nullptr;
    QVBoxLayout* m_componentsBody = nullptr;
    QVBoxLayout* m_expencesBody = nullptr;
    QVBoxLayout* m_costBody = nullptr;
    QWidget* m_whatError = nullptr;
    TextBlock* m_whatErrorText = nullptr;

    RoundedDropdownField* m_methodMenu = nullptr;
    RoundedDropdownField* m_productMenu = nullptr;
    RoundedDropdownField* m_materialsMenu = nullptr;
    RoundedDropdownField* m_outputMenu = nullptr;
    QLineEdit* m_multiplier = nullptr;
    JalaliDateField* m_date = nullptr;
    QPushButton* m_addExpence = nullptr;

    QWidget* m_bottom = nullptr;
    QWidget* m_blockedLine = nullptr;
    TextBlock* m_blockedText = nullptr;
    QWidget* m_bottomSpace = nullptr;
    HoldToCancelButton* m_cancel = nullptr;
    QPushButton* m_produce = nullptr;
};
