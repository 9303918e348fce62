#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/application.h"
#include "cli/fd_stream.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "files/open_file_limit.h"
#include "settings/admin_record.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    tw::RaiseOpenFileLimit();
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
    // Each thread's heap grows a megabyte beyond what it needs at a time, not
    // just the pages it needs: a batch of small files grew its threads' heaps
    // one or two pages at a time, some 1,700 changes of the process's map
    // for 10,000 files, and every one of them stops all the threads' faults.
    // What is not touched takes no memory.
    ::mallopt(M_TOP_PAD, 1 << 20);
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
