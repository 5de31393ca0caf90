// The failures of the storage layer. All but BooksClosed carry the Persian
// text the pages show.
#pragma once

#include "container/Json.h"

#include <QString>
#include <exception>
#include <stdexcept>

// A failure whose text is Persian and meant for the user; every layer's
// user-facing failures derive from it.
class UserFailure : public std::runtime_error {
public:
    explicit UserFailure(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    // what() gives the technical text, for the log.
    UserFailure(const QString& message, const QString& technical)
        : std::runtime_error(technical.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A failure of the books storage whose text is for the user.
class StorageFailure : public UserFailure {
public:
    using UserFailure::UserFailure;
};

// The books are protected by a password that is missing (`wrong` false) or
// did not fit (`wrong` true). `meta` is the books' encryption record.
class BooksLocked : public StorageFailure {
public:
    BooksLocked(Json meta, bool wrong)
        : StorageFailure(wrong ? QStringLiteral("رمز دفتر درست نیست.")
                               : QStringLiteral("اطلاعات این دفتر با رمز محافظت شده است. رمز دفتر را وارد کنید.")),
          m_meta(std::move(meta)), m_wrong(wrong) {}
    const Json& meta() const { return m_meta; }
    bool wrong() const { return m_wrong; }

private:
    Json m_meta;
    bool m_wrong;
};

// Another computer changed the rows since this one last saw them; the write
// was not stored.
class BooksConflict : public StorageFailure {
public:
    BooksConflict()
        // Short enough for a toast's three lines, also in a narrow window.
        : StorageFailure(QStringLiteral("دفتر در دستگاه دیگری تغییر کرده و این تغییر ذخیره نشد تا کار آن پاک "
                                        "نشود. دفتر را دوباره بارگذاری و تغییر را دوباره وارد کنید.")) {}
};

// A write guarded by the versions its rule was checked against
// (PostgresBackend::ReadGuard) found one moved by another computer; nothing
// was stored. The caller reads the sections again and checks once more, so
// it never reaches the user as a conflict.
class ReadsMoved : public BooksConflict {};

// The backend is closed or read-only. Never shown to the user.
class BooksClosed : public std::runtime_error {
public:
    BooksClosed() : std::runtime_error("books closed") {}
};

// The writes of a group were not stored. On local files none of them is
// kept; on the server they stay in memory and are sent again (`kept`).
class GroupNotStored : public StorageFailure {
public:
    GroupNotStored(const QString& message, bool kept) : StorageFailure(message), m_kept(kept) {}
    bool kept() const { return m_kept; }

private:
    bool m_kept;
};

// The configured storage cannot be used.
class StorageUnavailable : public StorageFailure {
public:
    using StorageFailure::StorageFailure;
};

// A failure's text for the log: a user failure's own message, any other
// exception's what(), "unknown failure" for anything else or none. Never
// shown to the user: userFailureText() is.
inline QString describeFailure(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const UserFailure& storage) {
        return storage.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

// The Persian text a page shows for a failure: a user failure's own text;
// a disk, container, cipher or any other technical failure becomes a plain
// Persian sentence, and its technical text goes to the log.
QString userFailureText(std::exception_ptr failure);
