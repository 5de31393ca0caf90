#include "home/DbSyncBox.h"

#include "home/HomeLayouts.h"
#include "home/HomePages.h"
#include "storage/StorageController.h"
#include "storage/StorageService.h"
#include "widgets/ElementStyle.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace {

// The glyph, its ring while turning and the status dot.
class SyncGlyph final : public QWidget {
  public:
    explicit SyncGlyph(const DbSyncBox* box) : box_(box) { setFixedSize(40, 40); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = box_->statusColour();
        const QVariantAnimation* turn = box_->turn();
        const bool turning = turn->state() == QAbstractAnimation::Running;
        const qreal v = turning ? turn->currentValue().toReal() : 0.0;
        const QPointF centre = QRectF(rect()).center();
        if (turning) {
            const qreal side = 22 + 16 * v;
            const qreal radius = 6 + 4 * v;
            painter.setPen(QPen(ElementStyle::withAlpha(colour, int(std::lround((1 - v) * 200))), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), radius,
                                    radius);
        }
        painter.save();
        painter.translate(centre);
        painter.rotate(-360.0 * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(v));
        ElementStyle::drawGlyph(painter, QRectF(-11, -11, 22, 22), box_->healthy() ? 0xE627 : 0xE629, 22,
                                colour, 700);
        painter.restore();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        painter.drawEllipse(QRectF(rtl ? 6 : width() - 6 - 7, height() - 6 - 7, 7, 7));
    }

  private:
    const DbSyncBox* box_;
};

StorageController& storage() {
    return StorageService::storageCTRL();
}

} // namespace

DbSyncBox::DbSyncBox(QWidget* parent)
    : QWidget(parent), turn_(new QVariantAnimation(this)), revision_(storage().revision()) {
    setObjectName(QStringLiteral("DbSyncBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    glyph_ = new SyncGlyph(this);
    button_ = new HeaderButton(
        glyph_,
        [this] {
            HomePages::open(this, QString::fromLatin1(HomePages::storagePage));
        },
        QString(), 42);
    row->addWidget(button_);
    row->addSpacing(8);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(kTurnMs);
    connect(turn_, &QVariantAnimation::valueChanged, glyph_, qOverload<>(&QWidget::update));
    connect(turn_, &QVariantAnimation::finished, this, [this] {
        glyph_->update();
        if (owed_ > 0) startTurn();
    });
    connect(&storage(), &StorageController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("revision"))
            pulse(storage().revision());
        else
            follow();
    });
    follow();
}

bool DbSyncBox::healthy() const {
    return storage().connectionProblem().isEmpty();
}

QColor DbSyncBox::statusColour() const {
    return QColor::fromRgba(healthy() ? 0xFF43A047 : 0xFFE53935);
}

QString DbSyncBox::tooltipText() const {
    return healthy() ? QStringLiteral("متصل به PostgreSQL — ") + storage().settings().display()
                     : storage().connectionProblem();
}

void DbSyncBox::follow() {
    // Shown only once it has a parent: a parentless widget would open as a window.
    if (storage().kind() != StorageKind::postgres)
        hide();
    else if (parentWidget())
        show();
    button_->setToolTip(tooltipText());
    glyph_->update();
}

// Every step owes one full turn, so two saves in quick succession show as two
// turns rather than one cut short.
void DbSyncBox::pulse(int revision) {
    const int steps = revision - revision_;
    revision_ = revision;
    if (steps <= 0 || !isVisible()) return;
    owed_ += steps;
    if (turn_->state() != QAbstractAnimation::Running) startTurn();
}

void DbSyncBox::startTurn() {
    --owed_;
    turn_->stop();
    turn_->start();
}

void DbSyncBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    revision_ = storage().revision();
}

#include "moc_DbSyncBox.cpp"
