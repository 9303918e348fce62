/*
 * Lifts the process's soft limit on open descriptors and returns the resulting value, or 0 when it
 * cannot be read.
 */
#include "files/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace tw {

std::uint64_t RaiseOpenFileLimit(std::uint64_t most) {
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
    const rlim_t wanted = std::min<rlim_t>(files.rlim_max, static_cast<rlim_t>(most));
    // A soft limit already at or above the target is left alone, never lowered.
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        struct rlimit raised = files;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    return static_cast<std::uint64_t>(files.rlim_cur);
}

}  // namespace tw
