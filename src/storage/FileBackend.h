// The books in encrypted container files of the data folder: one container per
// section, phone number and Jalali year, each key of the section stored under
// its own name in the container of its year.
#pragma once

#include "storage/SliceBackend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Completion;
class VeskSecureStorage;

class FileBackend final : public SliceBackend {
public:
    // Throws std::invalid_argument unless the phone is an E.164 number ("+"
    // and 7 to 15 ASCII digits): it becomes part of file names.
    FileBackend(QString folder, QString phone);

    const QString& folder() const { return m_folder; }
    const QString& phone() const { return m_phone; }

    QCoro::Task<SectionSlices> load(QString section) override;
    QCoro::Task<SectionSlices> loadCompact(QString section) override;
    // Some container of the section that load() opened could not read its
    // files; it refuses every save.
    bool unreadable(const QString& section) const override;
    // Years other than 0 ascending, then year 0, each container flushed
    // before the next is touched; a failed flush stops the call and passes on.
    QCoro::Task<void> writeSlices(QString section, SliceMap slices) override;
    // All of the changes or none, also across a kill: before more than one
    // container is touched, what they held is kept in the group container
    // ("WriteGroupDB"); it is emptied once every container is on disk, and a
    // kept record found at the next load is put back first. A failure puts
    // back what was written and passes on.
    QCoro::Task<void> writeGroup(SectionChanges sections) override;
    // The phone's containers written afresh in a staging folder beside the
    // data folder, the live ones flushed and closed, a marker written
    // atomically, then the swap and the marker removed: an opening that finds
    // the marker finishes the swap, one that finds only the staging folder
    // drops it. Old books or new, whole, also across a kill. Afterwards this
    // backend refuses every write (BooksClosed); open a new one.
    QCoro::Task<void> replaceBooks(WholeBooks books) override;
    // Finishes a replacement whose marker is in the folder, or drops a
    // staging folder left without one. Throws when a file cannot be moved.
    static void finishReplacement(const QString& folder, const QString& phone);
    static QString replacementMarker(const QString& folder, const QString& phone);
    static QString stagingFolder(const QString& folder, const QString& phone);
    // Hears each step of a replacement ("staged", "closed", "marked",
    // "swapped", "done"); crash tests end the process there.
    static inline std::function<void(const char* step)> onReplaceStep;
    // Empties every container of the section; no file is deleted.
    QCoro::Task<void> eraseSection(QString section) override;
    // Rewrites and flushes every open container of this phone at once.
    QCoro::Task<void> flush() override;
    QString label() const override;
    Kind kind() const override { return Kind::files; }

    // 0, then the years whose container files of this section and phone are
    // in the folder, in file order.
    std::vector<int> yearsOnDisk(const QString& section) const;
    // The containers opened through any FileBackend that belong to this phone,
    // whatever their section, year or folder.
    std::vector<VeskSecureStorage*> openContainers() const;
    // The name is a section's ("…DB") container of this phone.
    bool isMine(const QString& containerName) const;

    static bool isValidPhone(const QString& phone);
    // The key of every local container: SHA-256 of the built-in pass phrase.
    static QByteArray containerKey();
    // The container of that name in the folder, opened with containerKey(),
    // with its older-format files retired. Throws std::invalid_argument for a
    // name that is not a plain file name.
    static QCoro::Task<VeskSecureStorage*> openContainer(QString name, QString folder);
    // Moves name.gs and name.bak aside (".migrated") once name.oss exists.
    // Failures are logged and ignored.
    static void retireLegacyFiles(const QString& name, const QString& folder);
    // "SellDB+98912…" for year 0, "SellDB+98912…_1402" otherwise. Throws
    // std::invalid_argument for a section that is not ASCII letters ending in
    // "DB", a phone that is not E.164, or a year other than 0 or 1000–9999.
    static QString containerName(const QString& section, const QString& phone, int year);
    // The year of a container file (name or path) of that section and phone,
    // or nullopt when the file is none of its files.
    static std::optional<int> yearOfContainerFile(const QString& file, const QString& section, const QString& phone);
    // One file per container: its ".oss" file, else its ".gs" file; sorted.
    static QStringList mainContainerFiles(const QStringList& files);
    static bool hasContainerFile(const QString& folder, const QString& name);
    // Forgets the containers opened so far; for tests, after
    // VeskSecureStorage::shutdownAll().
    static void forgetOpenContainers();

    // The section of the container that keeps a group's earlier values.
    static inline const QString groupSection = QStringLiteral("WriteGroupDB");

private:
    QCoro::Task<SectionSlices> loadSection(QString section, bool compact);
    // Puts back what a cut or failed group had changed, once per backend,
    // before anything is read; then the group record is emptied.
    QCoro::Task<void> recoverGroup();
    QCoro::Task<void> finishUndo();
    // Writes take turns, so a group is never interleaved with another write.
    QCoro::Task<std::shared_ptr<Completion>> takeTurn();
    std::vector<int> sectionYears(const QString& section) const;
    QCoro::Task<VeskSecureStorage*> container(QString section, int year);

    QString m_folder;
    QString m_phone;
    std::shared_ptr<Completion> m_recovered;
    std::vector<std::shared_ptr<Completion>> m_recoveryWaiters;
    std::shared_ptr<Completion> m_turnTail;
    // A failed group's containers were put back in memory but not all on
    // disk yet: the group record stays until they are.
    std::vector<std::pair<QString, int>> m_undoPending; // section, year
    // A replacement left by a kill was looked for at the first load.
    bool m_replacementChecked = false;
    // Its books were replaced: writes of the old books end here.
    bool m_replaced = false;
};
