#include "storage/StorageErrors.h"

#include "container/Completion.h"
#include "container/StorageCodec.h"
#include "platform/DevLog.h"
#include "platform/PlatformError.h"
#include "storage/BooksCipher.h"
#include "storage/ServerBackends.h"

namespace {
const QString kDiskText = QStringLiteral(
    "اطلاعات روی دیسک نوشته یا خوانده نشد. فضای خالی دیسک و دسترسی به پوشه‌ی اطلاعات را بررسی کنید.");
const QString kDamagedText = QStringLiteral("فایل اطلاعات آسیب دیده است و خوانده نشد.");
const QString kCipherText = QStringLiteral("رمز دفتر با اطلاعات آن جور نیست یا اطلاعات آسیب دیده است.");
// A save the server could not take: the change stays on this computer and
// its store sends it again.
const QString kOutOfReachText = QStringLiteral(
    "سرور در دسترس نیست و این تغییر هنوز به آن نرسیده است. تغییر روی همین دستگاه نگه داشته شده و پس از برقراری "
    "اتصال فرستاده می‌شود.");
const QString kUnknownText = QStringLiteral("کار انجام نشد. جزئیات آن در گزارش برنامه ثبت شد.");
} // namespace

QString userFailureText(std::exception_ptr failure) {
    QString text = kUnknownText;
    try {
        if (!failure) return text;
        std::rethrow_exception(failure);
    } catch (const UserFailure& user) {
        return user.message();
    } catch (const PlatformError&) {
        text = kDiskText;
    } catch (const StorageSaveError&) {
        text = kDiskText;
    } catch (const StorageFormatException&) {
        text = kDamagedText;
    } catch (const StorageRejectedException&) {
        text = kDamagedText;
    } catch (const CipherAuthError&) {
        text = kCipherText;
    } catch (const ServerOutOfReach&) {
        return kOutOfReachText;
    } catch (...) {
    }
    DevLog::write(QStringLiteral("Shown as a plain failure: ") + describeFailure(failure));
    return text;
}
