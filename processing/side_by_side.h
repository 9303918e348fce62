#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/file_status.h"
#include "session/session.h"

namespace tw {

// Takes the files of a batch through their work several at a time. Small
// files spend most of their time in the kernel and waiting for flushes, one
// after another; side by side those waits overlap.
//
// Each item is worked on a copy of the session (its context, key schedule and
// generator are the item's own, and its key-file positions are drawn from a
// stretch of the generator's stream that no other item draws from: see
// BatchDraws), except an item marked alone: that one runs on the calling
// thread with the session itself, and only once every item before it is
// finished, so a large file has the disk and the progress display to itself.
// An item names an earlier one it must wait for, when both are the same file
// or would take the same new name: the two then keep their order.
//
// Whatever the threads do, the caller sees the batch in list order: deliver(k)
// runs on the calling thread for item k once items 0..k were delivered. The
// threads have made their copies of the session before anything is called
// back on the calling thread (the work on an item alone, or a delivery), and
// never look at the caller's session again.
struct SideBySideItem {
    bool alone = false;
    // Earlier items this one waits for.
    std::vector<std::size_t> after;
    // The file's size when the batch was planned (0 for no regular file).
    std::int64_t size = 0;
    // What the path led to then.
    FileStatus status;
};

struct SideBySideWork {
    // The work on item k, on the session given (a copy, or the caller's own
    // for an item alone). Returns false to end the batch after k: no later
    // item is begun, those begun are finished and delivered.
    std::function<bool(Session&, std::size_t)> work;
    std::function<void(std::size_t)> deliver;
};

// threads: how many threads work on the items (1: one after another on the
// calling thread, no thread started). fibersPerThread: how many items each
// thread has in hand at once, taking turns on fibers of their own (see
// FiberGroup); an item lets the next one go on where it would wait for the
// journal's shared log to be flushed. An exception escaping work ends the
// batch as a false would, and is thrown again once the items before it were
// delivered.
void RunSideBySide(Session& session, const std::vector<SideBySideItem>& items,
                   const SideBySideWork& work, unsigned threads, unsigned fibersPerThread = 1);

// How many threads a batch takes small files on with, on this machine, and
// how many files each has in hand at once.
unsigned SideBySideThreads();
unsigned SideBySideFibers();

// The largest file a batch of the session takes side by side with others: a
// quarter of one chunk of the run's pacing.
std::int64_t SideBySideSmallLimit(const Session& session);

// Plans a batch of paths: a file larger than smallLimit bytes (or one that
// cannot be looked at) is worked on alone; a path naming the same file as an
// earlier one, or the same name but for letter case, waits for it. So is the
// file readAll names when it is in the list, when not empty: every item reads
// it (the key file), and its own step holds it locked.
std::vector<SideBySideItem> PlanSideBySide(const std::vector<std::string>& paths,
                                           std::int64_t smallLimit,
                                           const std::string& readByAll = {});

}  // namespace tw
