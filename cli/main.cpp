#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/application.h"
#include "cli/fd_stream.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "settings/admin_record.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    // A batch of small files keeps each one open until the flush at its end
    // makes it lasting, and flushes early when it holds half of what the
    // process may open. The usual soft bound of 1,024 would then flush every
    // 512 files; the hard bound is this program's to take. (It uses no
    // select(), which descriptors past 1,024 would break.)
    if (struct rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        const rlim_t wanted = std::min<rlim_t>(files.rlim_max, rlim_t{1} << 16);
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
            files.rlim_cur = wanted;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
    }
    // A pipe of 1 MiB holds several of the text filters' blocks, which lets
    // the other end of it run ahead instead of taking turns with this
    // program 64 KiB at a time. (Refused or not a pipe: nothing changes.)
    for (const int fd : {0, 1}) ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    // Large buffers (an in-place run's stretches, a filter's blocks) come
    // from the system and go back to it when freed. Left to itself the
    // allocator raises this bound after the first such free and keeps later
    // ones in its arenas, one arena per thread, which the peak of a long run
    // then holds for nothing.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::vector<std::string> args(argv + 1, argv + argc);
    tw::cli::ControllingTerminal terminal;
    tw::cli::FdInputBuffer inBuffer(STDIN_FILENO);
    tw::cli::FdOutputBuffer outBuffer(STDOUT_FILENO);
    std::istream in(&inBuffer);
    std::ostream out(&outBuffer);
    tw::cli::Io io{in, out, std::cerr, terminal, tw::SettingsFilePath(), tw::AdminRecordPath()};
    io.errIsTerminal = isatty(STDERR_FILENO) == 1;
    io.errColumns = [] { return tw::cli::TerminalColumns(STDERR_FILENO); };
    const int status = tw::cli::RunApplication(args, io);
    out.flush();
    return status;
}
