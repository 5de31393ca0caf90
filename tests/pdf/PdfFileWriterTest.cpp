// Saving documents: earlier files and held copies make the writer step
// aside, a failure leaves the old file whole, and every name becomes a safe
// file name.
#include "pdf/PdfFileWriter.h"

#include "platform/PlatformError.h"
#include "platform/testing/FaultyFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

struct WriterFixture : ::testing::Test {
    QTemporaryDir dir;
    FaultyFileSystem fs;
    QString folder() const { return dir.path(); }
    QString at(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

TEST_F(WriterFixture, HeldNamesStepAsideToTheNextFreeNumber) {
    struct Case {
        QString wanted;
        QStringList held;
        QString written;
    };
    const Case cases[] = {
        {QStringLiteral("report.pdf"), {}, QStringLiteral("report.pdf")},
        {QStringLiteral("report.pdf"), {QStringLiteral("report.pdf")}, QStringLiteral("report (2).pdf")},
        {QStringLiteral("report.pdf"), {QStringLiteral("report.pdf"), QStringLiteral("report (2).pdf")},
         QStringLiteral("report (3).pdf")},
        {QStringLiteral("report"), {QStringLiteral("report")}, QStringLiteral("report (2)")},
        {QStringLiteral("گزارش.v1.pdf"), {QStringLiteral("گزارش.v1.pdf")}, QStringLiteral("گزارش.v1 (2).pdf")},
    };
    for (const Case& c : cases) {
        QTemporaryDir here;
        for (const QString& name : c.held) fs.holdByAnotherProgram(here.path() + QLatin1Char('/') + name);
        const QString path = PdfFileWriter::writeFileSteppingAside("%PDF-new", here.path(), c.wanted);
        EXPECT_EQ(path, here.path() + QLatin1Char('/') + c.written);
        EXPECT_EQ(readFile(path), QByteArray("%PDF-new"));
        // Nothing half-made is left beside it.
        EXPECT_EQ(filesIn(here.path()), QStringList{c.written}) << c.wanted.toStdString();
        for (const QString& name : c.held) fs.release(here.path() + QLatin1Char('/') + name);
    }
}

TEST_F(WriterFixture, FiftyHeldNamesFailWithoutTryingAFiftyFirst) {
    fs.holdByAnotherProgram(at(QStringLiteral("report.pdf")));
    for (int n = 2; n <= 51; ++n) fs.holdByAnotherProgram(at(QStringLiteral("report (%1).pdf").arg(n)));
    try {
        PdfFileWriter::writeFileSteppingAside("x", folder(), QStringLiteral("report.pdf"));
        FAIL() << "saved although every name is held";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.path(), at(QStringLiteral("report.pdf")));
        EXPECT_TRUE(error.reason().startsWith(QStringLiteral("فایل قابل ذخیره نیست")));
        EXPECT_FALSE(error.heldByAnotherProgram());
        EXPECT_EQ(PdfFileWriter::pdfErrorMessage(error), error.reason());
    }
    EXPECT_EQ(fs.calls(FaultyFileSystem::Op::WriteAtomic), 50);
    EXPECT_TRUE(filesIn(folder()).isEmpty()) << filesIn(folder()).join(QLatin1Char(',')).toStdString();
}

TEST_F(WriterFixture, AnEarlierFileIsNeverReplacedTheNewOneTakesTheNextNumber) {
    struct Case {
        const char* what;
        QStringList existing;
        QStringList held;
        QString written;
    };
    const Case cases[] = {
        {"one earlier file", {QStringLiteral("report.pdf")}, {}, QStringLiteral("report (2).pdf")},
        {"two earlier files", {QStringLiteral("report.pdf"), QStringLiteral("report (2).pdf")}, {},
         QStringLiteral("report (3).pdf")},
        {"a gap is filled", {QStringLiteral("report.pdf"), QStringLiteral("report (3).pdf")}, {},
         QStringLiteral("report (2).pdf")},
        {"earlier files and a held name", {QStringLiteral("report.pdf"), QStringLiteral("report (2).pdf")},
         {QStringLiteral("report (3).pdf")}, QStringLiteral("report (4).pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir here;
        const auto in = [&](const QString& name) { return here.path() + QLatin1Char('/') + name; };
        for (const QString& name : c.existing) {
            QFile old(in(name));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(name.toUtf8());
        }
        for (const QString& name : c.held) fs.holdByAnotherProgram(in(name));
        EXPECT_EQ(PdfFileWriter::writeFileSteppingAside("new", here.path(), QStringLiteral("report.pdf")),
                  in(c.written));
        EXPECT_EQ(readFile(in(c.written)), QByteArray("new"));
        for (const QString& name : c.existing) EXPECT_EQ(readFile(in(name)), name.toUtf8()) << name.toStdString();
        QStringList expected = c.existing;
        expected << c.written;
        expected.sort();
        EXPECT_EQ(filesIn(here.path()), expected);
        for (const QString& name : c.held) fs.release(in(name));
    }

    // Two saves of one name: two files, the first as it was.
    const QString first = PdfFileWriter::writeFileSteppingAside("A5 colour", folder(), QStringLiteral("فاکتور.pdf"));
    const QString second = PdfFileWriter::writeFileSteppingAside("A4 grey", folder(), QStringLiteral("فاکتور.pdf"));
    EXPECT_EQ(first, at(QStringLiteral("فاکتور.pdf")));
    EXPECT_EQ(second, at(QStringLiteral("فاکتور (2).pdf")));
    EXPECT_EQ(readFile(first), QByteArray("A5 colour"));
    EXPECT_EQ(readFile(second), QByteArray("A4 grey"));
}

TEST_F(WriterFixture, EveryNumberTakenFailsAndSaysSoWithoutWriting) {
    for (int n = 1; n <= PdfFileWriter::kMaxNumber; ++n) {
        QFile old(at(n == 1 ? QStringLiteral("report.pdf") : QStringLiteral("report (%1).pdf").arg(n)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    try {
        PdfFileWriter::writeFileSteppingAside("x", folder(), QStringLiteral("report.pdf"));
        FAIL() << "an earlier file was replaced";
    } catch (const PlatformError& error) {
        EXPECT_TRUE(error.reason().startsWith(QStringLiteral("فایل قابل ذخیره نیست"))) << error.reason().toStdString();
        EXPECT_TRUE(error.reason().contains(QStringLiteral("report (99)")));
    }
    EXPECT_EQ(fs.calls(FaultyFileSystem::Op::WriteAtomic), 0);
    EXPECT_EQ(filesIn(folder()).size(), PdfFileWriter::kMaxNumber);
    EXPECT_EQ(readFile(at(QStringLiteral("report.pdf"))), QByteArray("old"));
}

TEST_F(WriterFixture, AFailedWriteKeepsTheOldFileWholeAndLeavesNoTemporary) {
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
    };
    const Case cases[] = {
        {"rename fails after the write", [](FaultyFileSystem& f) { f.failOn(FaultyFileSystem::Op::Rename); }},
        {"torn write", [](FaultyFileSystem& f) { f.setShortWrites(true); f.failOn(FaultyFileSystem::Op::WriteAtomic); }},
        {"disk full", [](FaultyFileSystem& f) { f.setDiskFull(true); }},
    };
    for (const Case& c : cases) {
        QFile old(at(QStringLiteral("report.pdf")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content, whole");
        old.close();
        c.fault(fs);
        EXPECT_THROW(PdfFileWriter::writeFileSteppingAside(QByteArray(4096, 'n'), folder(), QStringLiteral("report.pdf")),
                     PlatformError)
            << c.what;
        fs.heal();
        fs.setDiskFull(false);
        fs.setShortWrites(false);
        EXPECT_EQ(readFile(at(QStringLiteral("report.pdf"))), QByteArray("old content, whole")) << c.what;
        EXPECT_EQ(filesIn(folder()), QStringList{QStringLiteral("report.pdf")}) << c.what;
    }
}

TEST(PdfErrorMessage, NamesAHeldFileAndOtherwiseTheErrorsOwnText) {
    const PlatformError held(QStringLiteral("rename"), QStringLiteral("/a.pdf"), QStringLiteral("code 32"),
                             PlatformError::Kind::HeldByAnotherProgram);
    EXPECT_EQ(PdfFileWriter::pdfErrorMessage(held),
              QStringLiteral("فایل در برنامه دیگری (مثلا Acrobat Reader) باز است.\nآن را ببندید و دوباره تلاش کنید."));
    const PlatformError io(QStringLiteral("write"), QStringLiteral("/a.pdf"), QStringLiteral("Input/output error"));
    EXPECT_EQ(PdfFileWriter::pdfErrorMessage(io), QStringLiteral("Input/output error"));
    EXPECT_EQ(PdfFileWriter::pdfErrorMessage(std::runtime_error("broken")), QStringLiteral("broken"));
    EXPECT_EQ(PdfFileWriter::pdfErrorMessage(std::make_exception_ptr(std::runtime_error("late"))), QStringLiteral("late"));
}

TEST(PlatformErrorKind, OnlyTheWindowsHeldCodesMeanHeld) {
    for (unsigned long code : {5ul, 32ul, 33ul})
        EXPECT_EQ(PlatformError::kindOfWindowsCode(code), PlatformError::Kind::HeldByAnotherProgram) << code;
    for (unsigned long code : {0ul, 2ul, 3ul, 112ul})
        EXPECT_EQ(PlatformError::kindOfWindowsCode(code), PlatformError::Kind::Other) << code;
}

TEST(PdfSafeName, KeepsWordsAndRemovesWhatNoSystemTakes) {
    const QString persian300 = QString(300, QChar(0x0628));
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
        {QStringLiteral("علی\nرضایی"), QStringLiteral("علی رضایی")},
        {QStringLiteral("name") + QChar(0) + QStringLiteral("x"), QStringLiteral("namex")},
        {QStringLiteral("abc\u202Efdp.exe"), QStringLiteral("abcfdp.exe")},
        {QStringLiteral("CON"), QStringLiteral("_CON")},
        {QStringLiteral("com1"), QStringLiteral("_com1")},
        {QStringLiteral("LPT9.txt"), QStringLiteral("_LPT9.txt")},
        {QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE")},
        {QStringLiteral("report."), QStringLiteral("report")},
        {QStringLiteral("report . . "), QStringLiteral("report")},
        {QStringLiteral("پیش‌فاکتور"), QStringLiteral("پیش‌فاکتور")},
        {QStringLiteral("..."), QStringLiteral("_")},
        {QString(), QStringLiteral("_")},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfFileWriter::safeName(c.in), c.out) << c.in.toStdString();

    // 300 Persian letters (600 bytes) are cut so that name, suffix, " (50)"
    // and ".pdf" fit 255 bytes, at a letter boundary.
    const QString suffix = QStringLiteral("_1403-05-12");
    const QString file = PdfFileWriter::documentFileName(persian300, suffix);
    const QString stepped = file.chopped(4) + QStringLiteral(" (50).pdf");
    EXPECT_LE(stepped.toUtf8().size(), 255);
    EXPECT_GE(stepped.toUtf8().size(), 254);
    EXPECT_TRUE(file.endsWith(suffix + QStringLiteral(".pdf")));
    EXPECT_EQ(QString::fromUtf8(file.toUtf8()), file);
    EXPECT_EQ(PdfFileWriter::safeName(persian300).count(QChar(0x0628)), (255 - 9) / 2);
}

} // namespace

#include "pdf/PdfInvoiceService.h"
#include "platform/DevLog.h"
#include "platform/testing/RecordingDesktopShell.h"

namespace {

TEST(PdfInvoiceService, HandsTheDesktopOneLocalFileUrlAndLogsARefusal) {
    struct Case {
        bool refuse;
        bool folder;
        QUrl url;
        QString logged; // start of the log line, empty: none
    };
    const QString path = QStringLiteral("/home/u/Documents/Accounting/Reports/a b;rm -rf ~.pdf");
    const Case cases[] = {
        {false, false, QUrl::fromLocalFile(path), QString()},
        {false, true, QUrl::fromLocalFile(QStringLiteral("/home/u/Documents/Accounting/Reports")), QString()},
        {true, false, QUrl::fromLocalFile(path), QStringLiteral("Error opening file: ")},
        {true, true, QUrl::fromLocalFile(QStringLiteral("/home/u/Documents/Accounting/Reports")),
         QStringLiteral("Error opening folder: ")},
    };
    for (const Case& c : cases) {
        RecordingDesktopShell shell;
        shell.refuse = c.refuse;
        QStringList lines;
        DevLog::Sink previous = DevLog::installSink([&lines](const QString& line) { lines << line; });
        if (c.folder)
            PdfInvoiceService::openFolder(path);
        else
            PdfInvoiceService::openFile(path);
        DevLog::installSink(previous);
        ASSERT_EQ(shell.opened.size(), 1);
        EXPECT_EQ(shell.opened.front(), c.url);
        EXPECT_TRUE(shell.opened.front().isLocalFile());
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty());
        } else {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.front().startsWith(c.logged)) << lines.front().toStdString();
        }
    }
}

} // namespace
