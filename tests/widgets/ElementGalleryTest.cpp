// Renders every ledger element and dialog frame in both themes (see the
// gallery/ folder beside the test binary) and fails on any Qt warning.
#include "support/Gallery.h"
#include "WidgetTestTypes.h"
#include "widgets/AppDialog.h"
#include "widgets/FileDragBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerHeader.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/RainbowSuccessDialog.h"
#include "widgets/ScrollEdgeArrows.h"
#include "widgets/SidewaysScroll.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/WrapLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>


namespace {
using Build = std::function<std::unique_ptr<QWidget>()>;

using Gallery::sheet;

// Dialog frames over the page as their barrier dims it.
std::unique_ptr<QWidget> overPage(const QList<QWidget*>& frames) {
    std::unique_ptr<QWidget> page = sheet(frames, 24);
    const QColor under = AppTheme::current().pageBackground();
    const double a = QColor::fromRgba(AppDialogWindow::kBarrier).alphaF();
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(under.redF() * (1 - a), under.greenF() * (1 - a),
                                                        under.blueF() * (1 - a)));
    page->setPalette(palette);
    return page;
}

QWidget* statsWrap(int count) {
    const LedgerTones tones = LedgerTones::of();
    auto* flow = new QWidget;
    auto* wrap = new WrapLayout(flow, 10, 10);
    const QList<LedgerStat*> cards{
        new LedgerStat(QStringLiteral("فروش خالص"), QStringLiteral("12,500,000"), QStringLiteral("تومان"),
                       0xE8CC, tones.inflow(), 1),
        new LedgerStat(QStringLiteral("پرداختی"), QStringLiteral("3,200,000"), QStringLiteral("تومان"),
                       0xE8A1, tones.outflow(), -1),
        new LedgerStat(QStringLiteral("تعداد تراکنش"), QStringLiteral("48"), QString(), 0xE8B0,
                       tones.accent()),
        new LedgerStat(QStringLiteral("کالاهای موجود"), QStringLiteral("132"), QStringLiteral("از 140"),
                       0xE1A1, tones.warning()),
        new LedgerStat(QStringLiteral("ارزش تقریبی"), QStringLiteral("987,654,321"), QStringLiteral("تومان"),
                       0xE227, tones.accent()),
    };
    for (int i = 0; i < count; ++i)
        wrap->addWidget(cards[i]);
    for (int i = count; i < cards.size(); ++i)
        delete cards[i];
    return flow;
}

QString zipPath() {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tovinel_backup_1403-05-21.zip"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("PK");
    return path;
}
} // namespace

class ElementGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersCleanly_data();
    void rendersCleanly();
};

void ElementGalleryTest::rendersCleanly_data() {
    QTest::addColumn<Build>("build");
    QTest::addColumn<QSize>("size");
    const QColor accent(0xFF258786);

    QTest::newRow("ledger-header") << Build([] {
        const LedgerTones tones = LedgerTones::of();
        return sheet({new LedgerHeader(
                          0xE8A1, QStringLiteral("دفتر حساب بانک ملت"),
                          QStringLiteral("گردش حساب از ۱۴۰۳/۰۱/۰۱ تا ۱۴۰۳/۰۵/۲۱، همراه با مانده هر ردیف و "
                                         "جمع بدهکار و بستانکار"),
                          tones.accent(), new LedgerBadge(QStringLiteral("فعال"), 0xE86C, tones.inflow())),
                      new LedgerHeader(
                          0xE7FD, QStringLiteral("شخص با زیرعنوان یک‌خطی"),
                          QStringLiteral("این زیرعنوان بلند است و باید در یک خط بریده شود تا جای سرصفحه را "
                                         "نگیرد و سه نقطه نشان دهد"),
                          tones.outflow(), nullptr, 1)});
    }) << QSize(460, 0);
    QTest::newRow("ledger-pill-badge") << Build([] {
        const LedgerTones tones = LedgerTones::of();
        auto* row = new QWidget;
        auto* wrap = new WrapLayout(row, 10, 10);
        wrap->addWidget(new LedgerPill(QStringLiteral("مانده"), QStringLiteral("-1,250,000"),
                                       QStringLiteral("تومان"), tones.outflow()));
        wrap->addWidget(
            new LedgerPill(QStringLiteral("تعداد"), QStringLiteral("42"), QString(), tones.accent()));
        wrap->addWidget(new LedgerBadge(QStringLiteral("بدهکار"), 0xE5C8, tones.outflow()));
        wrap->addWidget(new LedgerBadge(QStringLiteral("بستانکار"), 0xE5C4, tones.inflow(), true));
        wrap->addWidget(new LedgerBadge(QStringLiteral("هشدار موجودی"), 0xE002, tones.warning()));
        return sheet({row});
    }) << QSize(460, 0);
    QTest::newRow("ledger-stat-wide") << Build([] { return sheet({statsWrap(5)}); }) << QSize(820, 0);
    QTest::newRow("ledger-stat-phone") << Build([] {
        return sheet({statsWrap(5), statsWrap(4)}, 10);
    }) << QSize(400, 0);
    QTest::newRow("signed-amount") << Build([] {
        const LedgerTones tones = LedgerTones::of();
        QFont font = AppFonts::fontFor(QStringLiteral("IRANSansXBoldFaNum"));
        font.setPixelSize(20);
        QList<QWidget*> items;
        for (const auto& [value, plus, colour] :
             {std::tuple{-1250.0, false, tones.outflow()}, std::tuple{1250.0, true, tones.inflow()},
              std::tuple{1250.0, false, QColor()}, std::tuple{0.0, true, QColor()}}) {
            SignedAmount::Style style{.font = font, .colour = std::nullopt};
            if (colour.isValid()) style.colour = colour;
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            auto* label = new TextBlock(QStringLiteral("مانده حساب:"));
            row->addWidget(label);
            row->addWidget(new SignedAmount(value, style, plus));
            row->addStretch();
            items << line;
        }
        return sheet(items);
    }) << QSize(320, 0);
    QTest::newRow("scroll-edge-arrows") << Build([] {
        const LedgerTones tones = LedgerTones::of();
        auto* arrows = new ScrollEdgeArrows([&tones](QScrollBar* controller) {
            auto* area = new QScrollArea;
            area->setHorizontalScrollBar(controller);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setFrameShape(QFrame::NoFrame);
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            for (const char* caption : {"نقد", "بانک", "چک", "کارت", "حواله", "اعتبار", "تخفیف"})
                line->addWidget(new LedgerPill(QString::fromUtf8(caption), QStringLiteral("120,000"),
                                               QStringLiteral("تومان"), tones.accent()));
            area->setWidget(row);
            area->setFixedHeight(row->sizeHint().height());
            area->viewport()->setAutoFillBackground(false);
            row->setAutoFillBackground(false);
            return area;
        });
        arrows->controller()->setValue(160); // in the middle: both arrows
        return sheet({arrows});
    }) << QSize(420, 0);
    QTest::newRow("sideways-scroll") << Build([] {
        auto* table = new QLabel(
            QStringLiteral("ستون ۱ | ستون ۲ | ستون ۳ | ستون ۴ | ستون ۵ | ستون ۶ | ستون ۷ | ستون ۸"));
        return sheet({new SidewaysScroll(table, 900)});
    }) << QSize(360, 0);
    QTest::newRow("dialog-shell") << Build([accent] {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(
            new TextBlock(QStringLiteral("نام دسته‌بندی تازه را بنویسید.")));
        column->addWidget(new QLineEdit(QStringLiteral("لوازم اداری")));
        return overPage(
            {new AppDialogShell(0xE2C7, QStringLiteral("دسته‌بندی جدید"), accent, body,
                                {.subtitle = QStringLiteral("کالا و خدمات"),
                                 .actions = {AppDialogShell::textButton(QStringLiteral("انصراف"), accent),
                                             AppDialogShell::filledButton(QStringLiteral("ذخیره"), accent)},
                                 .maxWidth = 440})});
    }) << QSize();
    QTest::newRow("confirm-dialog") << Build([accent] {
        return overPage(
            {AppDialog::confirmShell(accent, 0xE15A, QStringLiteral("فقط یک انبار دارید"),
                                     QStringLiteral("حواله انتقال کالا را از یک انبار به انبار دیگر "
                                                    "می‌برد. ابتدا انبار دوم را "
                                                    "تعریف کنید."),
                                     QStringLiteral("تعریف انبار جدید"))});
    }) << QSize();
    QTest::newRow("confirm-danger") << Build([accent] {
        return overPage({AppDialog::confirmShell(
            accent, 0xE872, QStringLiteral("حذف کالا/خدمت"),
            QStringLiteral("«میز تحریر ۱۲۰ سانتی» حذف شود؟ این کار قابل بازگشت نیست."), QStringLiteral("حذف"),
            {.cancelLabel = QStringLiteral("انصراف"), .danger = true})});
    }) << QSize();
    QTest::newRow("help-dialog") << Build([accent] {
        return overPage({AppDialog::helpShell(
            accent, QStringLiteral("انبارها"),
            QStringLiteral(
                "در این صفحه انبارهای کسب‌وکار را تعریف و مدیریت "
                "می‌کنید."),
            {HelpStep{0xE145, QStringLiteral("انبار تازه"),
                      QStringLiteral("با دکمه «انبار جدید» یک انبار بسازید.")},
             HelpStep{0xE3C9, QStringLiteral("ویرایش"),
                      QStringLiteral("نام و نشانی هر انبار را هر زمان بخواهید تغییر دهید؛ اسناد قبلی دست "
                                     "نمی‌خورند.")}},
            QStringLiteral("انبار مرکزی را نمی‌توان حذف کرد."))});
    }) << QSize();
    QTest::newRow("rainbow-success") << Build([] {
        return overPage({new RainbowSuccessDialog(
            QStringLiteral("پشتیبان ساخته شد"),
            QStringLiteral("همه داده‌های کسب‌وکار در یک فایل ذخیره شد."),
            QStringLiteral("۱۲ بخش • ۳٫۴ مگابایت"),
            {.extraActions = {AppDialogShell::textButton(QStringLiteral("نمایش در پوشه"),
                                                         QColor(0xFF2CC5E8))},
             .filePath = zipPath()})});
    }) << QSize();
    QTest::newRow("rainbow-success-no-file") << Build([] {
        return overPage({new RainbowSuccessDialog(
            QStringLiteral("بازیابی انجام شد"),
            QStringLiteral("داده‌ها از فایل پشتیبان برگردانده شد."),
            QStringLiteral("برنامه دوباره بارگذاری می‌شود"))});
    }) << QSize();
    QTest::newRow("file-drag-box") << Build([] {
        auto* details = new TextBlock(QStringLiteral("۱۴۰۳/۰۵/۲۱ • ۳٫۴ مگابایت"));
        details->setTextFont(AppFonts::fontFor(QStringLiteral("IRANSansXLightFaNum"), 8));
        return sheet(
            {new FileDragBox(
                 zipPath(), QStringLiteral("Tovinel_backup_1403-05-21.zip"), QColor(0xFF604E94), 0xEB2C,
                 {.format = FileFormat::zip(), .hint = QString(), .extra = nullptr, .dense = false}),
             new FileDragBox(
                 zipPath(), QStringLiteral("Tovinel_backup_1403-05-21.zip"), QColor(0xFF258786), 0xEB2C,
                 {.format = FileFormat::zip(), .hint = QString(), .extra = details, .dense = true})});
    }) << QSize(380, 0);
}

void ElementGalleryTest::rendersCleanly() {
    QFETCH(Build, build);
    QFETCH(QSize, size);
    QSize shown = size;
    if (size.isValid() && size.height() == 0) {
        // Fixed width, the height that width needs.
        std::unique_ptr<QWidget> probe = build();
        probe->setLayoutDirection(Qt::RightToLeft);
        probe->setAttribute(Qt::WA_DontShowOnScreen);
        probe->resize(size.width(), 10);
        probe->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        shown.setHeight(probe->hasHeightForWidth() ? probe->heightForWidth(size.width())
                                                   : probe->sizeHint().height());
    }
    const QStringList warnings = Gallery::render(QString::fromLatin1(QTest::currentDataTag()), build, shown);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(ElementGalleryTest)
#include "ElementGalleryTest.moc"
