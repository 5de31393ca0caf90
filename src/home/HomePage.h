// src/home/ holds the home screen (HomePage: header, summary strip, banners,
// tiles in its arrangements) and HomePages, the table that opens every page.
//
// The home screen: the business header with today's Jalali date, the server
// sync box, the user, backup and settings buttons; the summary strip; the
// storage and backup banners; and the sections of tiles the signed-in user
// may use, in the arrangement "homeDirection" chooses. Every tile and header
// action opens its page through HomePages.
#pragma once

#include "home/DbSyncBox.h"
#include "home/HomeLayouts.h"
#include "home/HomeStrip.h"
#include "home/HomeSummary.h"
#include "home/HomeTiles.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include <QMenu>
class QScrollArea;
class QTimer;
class QVBoxLayout;

// What the page asks of areas built apart from it.
struct HomeServices {
    HomeFigures figures;
    // Makes a manual backup and answers its file's path; a failure is
    // thrown. Empty: the quick backup opens the backup page instead.
    std::function<QCoro::Task<QString>()> createBackup;
};

class HomePage final : public QWidget {
    Q_OBJECT
  public:
    explicit HomePage(HomeServices services = {}, QWidget* parent = nullptr);
    ~HomePage() override;

    static qreal homeTileWidth(qreal maxWidth, qreal spacing = 12);
    // Today's date as the header writes it: weekday, day, month name, year.
    static QString todayJalali(const QDate& today);

    // The visible sections, in table order.
    QList<HomeSectionData> _sections() const;

    // What is on screen now, for tests.
    QString titleText() const;
    QString dateText() const;
    QWidget* arrangement() const { return arrangement_; }
    HomeDock* dock() const { return dock_; }
    HomeStrip* strip() const { return strip_; }
    DbSyncBox* syncBox() const { return syncBox_; }
    HeaderButton* userButton() const { return userButton_; }
    HeaderButton* backupButton() const { return backupButton_; }
    HeaderButton* settingsButton() const { return settingsButton_; }
    QWidget* storageBanner() const { return storageBanner_; }
    QWidget* backupBanner() const { return backupBanner_; }
    QAbstractButton* quickBackupButton() const { return quickBackup_; }
    QWidget* body() const { return body_; }
    QMenu* userMenu() const { return menu_; }
    // Fires at the next local midnight by the installed clock.
    QTimer* midnightTimer() const { return midnight_; }
    bool backupRunning() const { return backupRunning_; }
    // How often the strip's figures were computed; tests count them.
    int figuresComputed() const { return figuresComputed_; }
    bool figuresComputedPending() const { return figuresTimer_->isActive(); }
    // The figures wait this long after a change of the books for the rest
    // of the same save (restarted by each change, never longer than
    // kFiguresMaxWaitMs after the first).
    static constexpr int kFiguresSettleMs = 150;
    static constexpr int kFiguresMaxWaitMs = 1000;

    void _openUserMenu();
    QCoro::Task<void> _confirmLogout();
    QCoro::Task<void> _runQuickBackup();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void rebuildBody();
    void rebuildHeader();
    void rebuildStrip();
    // A change of the books: the figures are computed again once the save
    // that changed them has written all its lists.
    void figuresChanged();
    // Arms the wait for the rest of a save, on a page that shows.
    void awaitFigures();
    // The wait ended: computes, unless books are still opening.
    void figuresSettled();
    // No books opening or being read again.
    static bool booksSettled();
    void rebuildBanners();
    void armMidnight();
    void onMidnight();
    QWidget* buildHeader(bool narrow);
    QWidget* buildStacked(const QList<HomeSectionData>& sections);
    QWidget* buildStorageBanner();
    QWidget* buildBackupBanner();
    void openPage(const QString& key);

    HomeServices services_;
    QScrollArea* scroll_;
    QWidget* body_;
    QVBoxLayout* column_;
    QPointer<QWidget> header_;
    QPointer<QWidget> stripHolder_;
    QPointer<QWidget> storageBannerHolder_;
    QPointer<QWidget> backupBannerHolder_;
    QPointer<QWidget> arrangement_;
    QPointer<QWidget> dockSpace_;
    QPointer<HomeDock> dock_;
    QPointer<HomeStrip> strip_;
    QPointer<DbSyncBox> syncBox_;
    QPointer<HeaderButton> userButton_;
    QPointer<HeaderButton> backupButton_;
    QPointer<HeaderButton> settingsButton_;
    QPointer<QWidget> storageBanner_;
    QPointer<QWidget> backupBanner_;
    QPointer<QAbstractButton> quickBackup_;
    QPointer<TextBlock> title_;
    QPointer<TextBlock> date_;
    QPointer<QMenu> menu_;
    QTimer* midnight_;
    QTimer* figuresTimer_;
    QElapsedTimer figuresWaiting_;
    // The strip's last figures: a resize or a mode change redraws them
    // without computing.
    std::optional<HomeSummary::Figures> figures_;
    bool figuresStale_ = true;
    int figuresComputed_ = 0;
    QDate shownDay_;
    bool narrow_ = false;
    bool backupRunning_ = false;
};
