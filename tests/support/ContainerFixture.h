// A temporary folder, a captured developer log and helpers to open containers
// and build their files by hand. Every container is shut down after each test.
#pragma once

#include "container/BuiltInSecrets.h"
#include "container/StorageCodec.h"
#include "container/VeskSecureStorage.h"
#include "platform/DevLog.h"
#include "support/Await.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

inline QByteArray testContainerKey() {
    return QCryptographicHash::hash(QByteArray(BuiltInSecrets::containerPassPhrase), QCryptographicHash::Sha256);
}

inline StorageCodecConfig testCodecConfig() {
    StorageCodecConfig config;
    config.password = BuiltInSecrets::legacyPassword;
    config.containerKey = testContainerKey();
    return config;
}

// Runs the event loop until the condition holds or the time is up.
template <typename F>
bool waitUntil(F condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class ContainerFixture : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QStringList log;
    QString name = "Box";

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        DevLog::installSink([this](const QString& line) { log << line; });
    }
    void TearDown() override {
        VeskSecureStorage::shutdownAll();
        DevLog::installSink({});
    }

    QString file(const QString& extension) const { return QDir(tmp.path()).filePath(name + extension); }
    QByteArray bytes(const QString& extension) const {
        QFile f(file(extension));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void put(const QString& extension, const QByteArray& content) const {
        QFile f(file(extension));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    bool logHas(const QString& fragment) const {
        for (const QString& line : log)
            if (line.contains(fragment)) return true;
        return false;
    }

    VeskSecureStorage* openBox() {
        VeskSecureStorage* box = VeskSecureStorage::open(name, testContainerKey(), tmp.path());
        await(box->ready());
        return box;
    }
    // Closes every container (compacting it) and opens this one again.
    VeskSecureStorage* reopenBox() {
        VeskSecureStorage::shutdownAll();
        return openBox();
    }
    // Number of records in the journal after its header.
    int journalRecords() const {
        const QByteArray journal = bytes(".osslog");
        int count = 0;
        qsizetype at = StorageCodec::kLogHeaderSize;
        while (at + 4 <= journal.size()) {
            const auto* p = reinterpret_cast<const unsigned char*>(journal.constData() + at);
            const qint64 length = (qint64(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
            at += 4 + length;
            ++count;
        }
        return count;
    }
};
