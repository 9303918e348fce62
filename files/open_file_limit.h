#pragma once

#include <cstdint>

namespace tw {

// A batch of small files keeps each one open until the flush at its end
// makes it lasting, and flushes early once it holds half of what the process
// may open. Under the usual soft bound of 1,024 that is a flush every 512
// files, with every worker waiting for it. The hard bound is the program's
// to take: this raises the soft bound to it, to at most `most`, and returns
// the soft bound as it then stands (unchanged where the system refuses).
// Call it once at start-up, before any batch is made. Neither front end uses
// select(), which descriptors past 1,024 would break.
std::uint64_t RaiseOpenFileLimit(std::uint64_t most = std::uint64_t{1} << 16);

}  // namespace tw
