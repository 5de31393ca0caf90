// Every page the home screen's tiles and header open, over books holding
// records of every kind, in a wide and in a narrow (phone) window: each shown
// widget is painted into a recorder that keeps the texts it draws with their
// fonts, and each list's cells are read from its model. A figure drawn in
// Latin digits by a font that does not show them as Persian ones fails the
// test, naming the page, the widget and the text. Nothing is pressed, so the
// walk stays short.
#include "HomeTestSupport.h"
#include "SweepBooks.h"

#include "accounting/ui/AccBuySellTable.h"
#include "auth/AccountService.h"
#include "core/ControllerRegistry.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "home/HomeLayouts.h"
#include "home/HomePages.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "settings/Setting.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/GlassToast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextItem>

using namespace HomeTest;

namespace {

// Keeps what a painter draws as text, with the font it is drawn in; every
// other drawing is dropped.
class TextRecordingEngine final : public QPaintEngine {
  public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    struct Drawn {
        QString text;
        QFont font;
    };
    QList<Drawn> drawn;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF&, const QTextItem& item) override { drawn.append({item.text(), item.font()}); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
};

class TextRecorder final : public QPaintDevice {
  public:
    explicit TextRecorder(QSize size) : m_size(size) {}
    ~TextRecorder() override { m_engine.drawn.clear(); }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<TextRecordingEngine::Drawn> take() { return std::exchange(m_engine.drawn, {}); }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    QSize m_size;
    mutable TextRecordingEngine m_engine;
};

// Whether a font shows Latin digits as Persian ones: the program's figure
// family (Vazirmatn FD, named by the design's "…FaNum" names) does; a family of
// another design does not. Read from the family asked for, so that the walk
// judges the same where the bundled fonts are not installed.
bool drawsPersianFigures(const QFont& font) {
    const QString first = font.families().isEmpty() ? font.family() : font.families().constFirst();
    return first == AppFonts::persianFaNum() || first.endsWith(QLatin1String("FaNum"));
}

// Latin digits that are not figures, each for its reason:
// - the seeded records' tags inside product names and codes ("کالا PRD_1",
//   "C-PRD_1"): names and codes are the books' own text, shown as typed;
// - the function keys' names (F1 … F12) on shortcut hints, as printed on the
//   keys;
// - the server's address, port and login name, identifiers shown as typed.
bool showsAnIdentifier(const QString& where) {
    static const QRegularExpression fields(QStringLiteral("#server(Host|Port|User)$"));
    return where.contains(fields);
}

QString withoutNonFigures(QString text) {
    static const QRegularExpression typed(QStringLiteral("[A-Z]{3}_[0-9]+"));
    static const QRegularExpression keys(QStringLiteral("\\bF[0-9]{1,2}\\b"));
    return text.remove(typed).remove(keys);
}

struct DigitAudit {
    QStringList faults;
    QSet<QString> seen;

    void check(const QString& where, const QString& text, const QFont& font) {
        static const QRegularExpression latinDigit(QStringLiteral("[0-9]"));
        if (!withoutNonFigures(text).contains(latinDigit) || drawsPersianFigures(font) || showsAnIdentifier(where))
            return;
        const QString fault = where + QStringLiteral(": «") + text + QStringLiteral("» in ") + font.family();
        if (!seen.contains(fault)) {
            seen.insert(fault);
            faults << fault;
        }
    }

    // Every shown widget painted alone (its children in their turn), and the
    // cells and headers of every list, also those scrolled out of view.
    void read(const QString& page, QWidget* root) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            if (!widget->isVisible() || widget->size().isEmpty()) continue;
            const QString where = page + QStringLiteral(" > ") + QString::fromLatin1(widget->metaObject()->className()) +
                                  QLatin1Char('#') + widget->objectName();
            TextRecorder recorder(widget->size());
            widget->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
            for (const auto& [text, font] : recorder.take()) check(where, text, font);
            auto* view = qobject_cast<QAbstractItemView*>(widget);
            if (!view || qobject_cast<QHeaderView*>(view) || !view->model()) continue;
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < std::min(model->rowCount(), 200); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    const QVariant own = model->data(index, Qt::FontRole);
                    check(where + QStringLiteral(" cell"), model->data(index).toString(),
                          own.isValid() ? own.value<QFont>() : view->font());
                }
        }
    }
};

} // namespace

class PageDigitsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();
    void theAuditTellsFiguresFromOtherText_data();
    void theAuditTellsFiguresFromOtherText();
    void everyFigureOfEveryPageIsPersian_data();
    void everyFigureOfEveryPageIsPersian();

  private:
    std::unique_ptr<SweepBooksRun> run_;
};

void PageDigitsTest::init() {
    run_ = std::make_unique<SweepBooksRun>();
    run_->open();
    seedSweepBooks();
}

void PageDigitsTest::cleanup() {
    closeWalkedBooks();
    run_.reset();
}

void PageDigitsTest::theAuditTellsFiguresFromOtherText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("fault");
    const QString latin = QStringLiteral("TitilliumWeb");
    const QString figures = QStringLiteral("IRANSansXFaNum");
    QTest::newRow("latin digits, latin font") << "جمع 1,200" << latin << true;
    QTest::newRow("latin digits, figure font") << "جمع 1,200" << figures << false;
    QTest::newRow("persian digits, latin font") << "جمع ۱٬۲۰۰" << latin << false;
    QTest::newRow("a seeded tag in a name") << "کالا PRD_1" << latin << false;
    QTest::newRow("a function key") << "F5" << latin << false;
    QTest::newRow("a date beside a tag") << "PRD_1 1404/12/05" << latin << true;
}

// Each kind of text through a label and through a list's cell.
void PageDigitsTest::theAuditTellsFiguresFromOtherText() {
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(bool, fault);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("probe"));
    label->setFont(AppFonts::textFont(family));
    column->addWidget(label);
    auto* list = new QListWidget;
    list->addItem(text);
    list->item(0)->setFont(AppFonts::textFont(family));
    column->addWidget(list);
    page.resize(400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DigitAudit audit;
    audit.read(QStringLiteral("probe"), &page);
    const bool inLabel = !audit.faults.filter(QStringLiteral("QLabel#probe")).isEmpty();
    const bool inCell = !audit.faults.filter(QStringLiteral(" cell")).isEmpty();
    QCOMPARE(inLabel, fault);
    QCOMPARE(inCell, fault);
}

void PageDigitsTest::everyFigureOfEveryPageIsPersian_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("wide") << QSize(1200, 800);
    // Below 600 pixels the invoice workspaces and editors take their phone
    // layouts.
    QTest::newRow("narrow") << QSize(420, 860);
}

namespace {
// Until the editors a workspace opens have read their books.
void settlePage() {
    QTest::qWait(30);
    QDeadlineTimer deadline(5000);
    const auto opening = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (const FastBuySellTableState* editor : top->findChildren<FastBuySellTableState*>())
                if (!editor->isOpen()) return true;
            for (const AccBuySellTableState* editor : top->findChildren<AccBuySellTableState*>())
                if (!editor->isOpen() && !editor->hasOpenFailed()) return true;
        }
        return false;
    };
    while (opening() && !deadline.hasExpired())
        QTest::qWait(5);
}
} // namespace

void PageDigitsTest::everyFigureOfEveryPageIsPersian() {
    QFETCH(QSize, window);
    Window w({}, window);
    // The program's text family, as the window sets it at start.
    AppTheme::setTextFamily(AppTheme::defaultTextFamily());
    DigitAudit audit;
    audit.read(QStringLiteral("home"), w.home);
    QStringList tileKeys;
    for (const HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
        tileKeys << card->tile().permissionKey;
    QVERIFY(tileKeys.size() >= 20);
    for (const QString& key : tileKeys) {
        for (HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
            if (card->tile().permissionKey == key) {
                QTest::mouseClick(card, Qt::LeftButton);
                break;
            }
        settlePage();
        QCOMPARE(w.nav->count(), 2);
        audit.read(QStringLiteral("tile ") + key, w.nav->top());
        w.nav->popToFirst();
        QCoreApplication::processEvents();
    }
    const char* headerPages[] = {HomePages::settingsPage, HomePages::ratesPage, "page.users", HomePages::backupPage,
                                 HomePages::storagePage};
    for (const char* key : headerPages) {
        HomePages::open(w.home, QString::fromLatin1(key));
        settlePage();
        audit.read(QString::fromLatin1(key), w.nav->top());
        w.nav->popToFirst();
        QCoreApplication::processEvents();
    }
    QVERIFY2(audit.faults.isEmpty(), qPrintable(QString::number(audit.faults.size()) + QStringLiteral(" figures in Latin digits:\n") +
                                                audit.faults.join(u'\n')));
}

QTEST_MAIN(PageDigitsTest)
#include "PageDigitsTest.moc"
