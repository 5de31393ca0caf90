// The business logo at the top of the invoice editors: drawn from its SVG
// once per logo and height however often a header is redrawn, drawn again
// when the file changes, and the label restyled only when what it shows
// changes.
#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "invoice/ui/InvoiceLogo.h"
#include "platform/Folders.h"
#include "support/BooksRun.h"
#include "widgets/AppFonts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray square(const char* colour) {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' fill='") +
           colour + "'/></svg>";
}

void writeLogo(const QByteArray& svg) {
    QDir().mkpath(BusinessLogo::folder());
    QFile file(BusinessLogo::target());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(svg);
}

// Counts the style changes a widget receives.
class StyleChanges final : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange) ++count;
        return false;
    }
};

} // namespace

class InvoiceLogoTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { AppFonts::load(); }
    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        folders = std::make_unique<FixedFolders>(tmp->path());
        Folders::install(folders.get());
        BooksRun::registerControllers();
    }
    void cleanup() {
        BooksRun::forget();
        Folders::install(nullptr);
        folders.reset();
        tmp.reset();
    }

    void aLogoIsDrawnOncePerFileAndHeight() {
        writeLogo(square("red"));
        Database::mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString()));
        QLabel label;
        label.setStyleSheet(QStringLiteral("color:#FB8C00;"));
        label.show();
        StyleChanges styles;
        label.installEventFilter(&styles);
        const int before = InvoiceLogo::logoRenders();
        for (int redraw = 0; redraw < 5; ++redraw) InvoiceLogo::showBusinessLogo(&label, 60);
        QCOMPARE(InvoiceLogo::logoRenders() - before, 1);
        QVERIFY(!label.pixmap().isNull());
        QCOMPARE(label.pixmap().height(), 60);
        // The sheet of the "no logo" text went once.
        QCOMPARE(styles.count, 1);
        // Another height is another picture.
        QVERIFY(InvoiceLogo::drawBusinessLogo(30));
        QCOMPARE(InvoiceLogo::logoRenders() - before, 2);

        // A new file is drawn at the next redraw, once.
        writeLogo(square("blue"));
        for (int redraw = 0; redraw < 3; ++redraw) InvoiceLogo::showBusinessLogo(&label, 60);
        QCOMPARE(InvoiceLogo::logoRenders() - before, 3);
        QCOMPARE(label.pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));

        // Gone: the text in its place, its sheet set once.
        QFile::remove(BusinessLogo::target());
        styles.count = 0;
        for (int redraw = 0; redraw < 3; ++redraw) InvoiceLogo::showBusinessLogo(&label, 60);
        QCOMPARE(label.text(), QStringLiteral("بدون\nلوگو"));
        QVERIFY(label.pixmap().isNull());
        QCOMPARE(styles.count, 1);
        QCOMPARE(InvoiceLogo::logoRenders() - before, 3);
    }

  private:
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<FixedFolders> folders;
};

QTEST_MAIN(InvoiceLogoTest)
#include "InvoiceLogoTest.moc"
