// Saving everything before the program ends, and the one way it ends: leaving
// the event loop, so the containers shut down as on any quit.
#pragma once

#include <functional>
#include <qcoro/qcorotask.h>

namespace BackupService {

class Turn;

// Saves every open section and the account container and flushes the
// storage. Saves to local files are awaited to their end: a write still on
// its way to the disk is never cut off. Only the server's part (its commits
// and flush) waits at most 3 s each; what it did not commit stays in the
// outbox. A passed limit and every failure are logged; never throws.
// `held`: the backups' turn the caller already holds (and keeps until the
// flush ends); without it the flush first waits for its own, after any
// backup, restore or reset under way.
QCoro::Task<void> flushForExit(const Turn* held = nullptr);
inline constexpr int kServerFlushLimitMs = 3000;

// Closes the books' server connections, at most 3 s: the last step before the
// program ends, so that none of their work is left waiting past main.
QCoro::Task<void> closeServerForExit();

// Ends the program with exit code 0 by leaving the event loop. Tests install
// a replacement; an empty one restores the real quit.
void quitProgram();
std::function<void()> installQuit(std::function<void()> quit);

// Waits the time through Database::hooks().wait when tests step time, else
// on a timer.
QCoro::Task<void> exitWait(int ms);

} // namespace BackupService
