// What the in-place run's own pattern of reads and writes costs on a file in
// the page cache, without the cipher, the journal or any check: a thread
// reads the windows ahead and hashes their pages, as the run does before it
// names a window in the journal; the main thread reads each stretch of a
// window again once the window after it is read, and a writing thread writes
// the stretch back (the same bytes) while the next one is read. The sizes are
// the run's own. Beside dd, it tells what reading a file twice costs with the
// second read on one thread; the run spreads that read over the threads that
// take the parts of each stretch, and can come in under it.
//
//   in_place_floor FILE

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "cipher/aligned_bytes.h"
#include "cipher/in_place_run.h"
#include "cipher/journal_entry.h"
#include "files/file_error.h"
#include "files/posix_file.h"

namespace {

// The program's own positional reads and writes, a failure as false.
bool ReadAll(const tw::PosixFile& file, unsigned char* to, std::size_t n, std::int64_t at) {
    try {
        return file.ReadAt(at, to, n) == n;
    } catch (const tw::FileError&) {
        return false;
    }
}

bool WriteAll(tw::PosixFile& file, const unsigned char* from, std::size_t n, std::int64_t at) {
    try {
        file.WriteAt(at, from, n);
        return true;
    } catch (const tw::FileError&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: in_place_floor FILE\n");
        return 2;
    }
    std::optional<tw::PosixFile> opened;
    try {
        opened.emplace(tw::PosixFile::Open(argv[1]));
    } catch (const tw::FileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    tw::PosixFile& file = *opened;
    const tw::RunPacing pacing;
    const std::size_t page = tw::kJournalPageSize;
    const std::size_t window = pacing.pagesPerWindow * page;
    // Writing behind holds two stretches of half a chunk each.
    const std::size_t stretch = pacing.pagesPerChunk / 2 * page;
    const std::size_t piece = std::min(stretch, (pacing.blockSize + page - 1) / page * page);
    const std::int64_t size = file.Size();
    const auto windows = static_cast<std::int64_t>((size + static_cast<std::int64_t>(window) - 1) /
                                                   static_cast<std::int64_t>(window));

    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t windowsRead = 0;  // by the reading thread
    std::int64_t taken = -1;       // the last window the main thread waited for
    // Set with the lock held, so that a thread waiting on changed sees it.
    std::atomic<bool> failed{false};
    const auto fail = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        failed = true;
        changed.notify_all();
    };

    std::thread reader([&] {
        tw::AlignedBytes slot;
        slot.Reserve(piece);
        std::uint64_t sum = 0;
        for (std::int64_t k = 0; k < windows; ++k) {
            {
                // One window ahead of what the main thread has taken, as the
                // run's hashing keeps one ready.
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return failed || taken >= k - 1; });
                if (failed) return;
            }
            const std::int64_t start = k * static_cast<std::int64_t>(window);
            const auto length = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(window), size - start));
            for (std::size_t off = 0; off < length; off += piece) {
                const std::size_t n = std::min(piece, length - off);
                if (!ReadAll(file, slot.data(), n, start + static_cast<std::int64_t>(off))) {
                    fail();
                    return;
                }
                for (std::size_t p = 0; p < n; p += page) {
                    sum += tw::PageHash(slot.data() + p, std::min(page, n - p));
                }
            }
            const std::lock_guard<std::mutex> lock(mutex);
            ++windowsRead;
            changed.notify_all();
        }
        if (sum == 1) std::fprintf(stderr, "\n");  // keeps the hashes from being left out
    });

    // The stretch handed to the writing thread, and whether it is written.
    const unsigned char* handed = nullptr;
    std::size_t handedLength = 0;
    std::int64_t handedAt = 0;
    bool stop = false;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || handed != nullptr; });
            if (handed == nullptr) return;
            const unsigned char* const data = handed;
            const std::size_t n = handedLength;
            const std::int64_t at = handedAt;
            lock.unlock();
            const bool ok = WriteAll(file, data, n, at);
            lock.lock();
            if (!ok) failed = true;
            handed = nullptr;
            changed.notify_all();
        }
    });

    tw::AlignedBytes buffers[2];
    for (tw::AlignedBytes& b : buffers) b.Reserve(stretch);
    int in = 0;
    auto take = [&](std::int64_t k) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return failed || windowsRead > std::min(k, windows - 1); });
        taken = k;
        changed.notify_all();
    };
    take(0);
    for (std::int64_t k = 0; k < windows && !failed; ++k) {
        // The next window is read before this one is written.
        take(k + 1);
        const std::int64_t start = k * static_cast<std::int64_t>(window);
        const auto length = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(window), size - start));
        for (std::size_t off = 0; off < length; off += stretch) {
            const std::size_t n = std::min(stretch, length - off);
            unsigned char* const data = buffers[in].data();
            const std::int64_t at = start + static_cast<std::int64_t>(off);
            bool read = true;
            for (std::size_t p = 0; p < n && read; p += piece) {
                read = ReadAll(file, data + p, std::min(piece, n - p),
                               at + static_cast<std::int64_t>(p));
            }
            if (!read) {
                fail();
                break;
            }
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return handed == nullptr; });
            handed = data;
            handedLength = n;
            handedAt = at;
            changed.notify_all();
            in = 1 - in;
        }
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return handed == nullptr; });
        stop = true;
        taken = windows;
        changed.notify_all();
    }
    writer.join();
    reader.join();
    if (failed) {
        std::fprintf(stderr, "%s: could not be read or written\n", argv[1]);
        return 3;
    }
    return 0;
}
