#pragma once

// The process's allocator settings, applied once at the start of main().
namespace Allocator {
// Large record trees are freed on pool threads while the window's thread keeps
// allocating; with glibc's fast bins those frees pile up in the main arena and
// the window's next large allocation tidies them all at once (stalls of
// 100 ms and more after each save of a big list). Without fast bins each free
// merges at once on the thread that frees. Blocks of 4 MiB and more are
// mapped on their own and go back to the system when freed, so the buffers
// of one save do not stay resident after it. Does nothing elsewhere.
void tune();
// Hands memory freed inside the heap back to the system, so that what stays
// resident is what is in use (benchmarks measure a session, not what was
// freed before it). Does nothing elsewhere.
void releaseFree();
} // namespace Allocator
