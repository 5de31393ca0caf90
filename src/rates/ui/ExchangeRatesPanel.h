// The rates panel: the main report currency, one row per foreign unit with
// its toman rate, and the rate service's settings. Hosted by the settings
// page and by ExchangeRatesPage; everything it changes is stored at once.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

class ExchangeRatesPanel final : public QWidget {
    Q_OBJECT
  public:
    // How long typing in the address field must pause before it is stored.
    static constexpr int kUrlPauseMs = 800;

    explicit ExchangeRatesPanel(QWidget* parent = nullptr);
    ~ExchangeRatesPanel() override;

    // The units the rates section lists, in their order.
    QStringList listedUnits() const;
    // Units chosen with "افزودن ارز" that have no saved rate yet.
    const QSet<QString>& addedUnits() const { return m_added; }
    QLineEdit* urlField() const { return m_urlCtrl; }

    // What the panel's controls do; public so that hosts and tests reach them.
    QCoro::Task<void> chooseMainCurrency(QString code);
    QCoro::Task<void> addCurrency();
    QCoro::Task<void> editRate(QString code);
    QCoro::Task<void> removeRate(QString code);

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void scheduleRebuild();
    void rebuild();
    QWidget* mainSection();
    QWidget* ratesSection();
    QWidget* serviceSection();
    QWidget* rateRow(const QString& code, bool inUse);
    // Stores the typed address now when it waits for a pause.
    void flushUrl();

    QVBoxLayout* m_column;
    QPointer<QLineEdit> m_urlCtrl;
    QTimer m_urlPause;
    QTimer m_rebuild;
    QSet<QString> m_added;
    bool m_urlFocused = false;
};
