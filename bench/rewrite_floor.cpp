// The least any program can spend to rewrite many small files in place and
// have them on the disk when it returns: each file read and written back on
// a thread of its own, grown by a trailer's 32 bytes (as encryption does) or
// cut back by them (as decryption does), then one syncfs. No journal, no
// check, no key: a floor to hold the command line's many-files figure against.
//
//   rewrite_floor grow|cut FOLDER
//
// Every regular file in FOLDER is rewritten; its bytes are turned over (each
// byte inverted), so a second run undoes the first apart from the length.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "processing/side_by_side.h"

namespace {

constexpr std::size_t kTrailer = 32;

bool Rewrite(const std::string& path, bool grow) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::vector<unsigned char> bytes(ok ? static_cast<std::size_t>(st.st_size) + kTrailer : 0);
    const std::size_t size = ok ? static_cast<std::size_t>(st.st_size) : 0;
    ok = ok && ::pread(fd, bytes.data(), size, 0) == static_cast<ssize_t>(size);
    if (ok && !grow && size < kTrailer) ok = false;
    if (ok) {
        const std::size_t kept = grow ? size : size - kTrailer;
        for (std::size_t k = 0; k < kept; ++k) bytes[k] = static_cast<unsigned char>(~bytes[k]);
        const std::size_t written = grow ? size + kTrailer : kept;
        ok = ::pwrite(fd, bytes.data(), written, 0) == static_cast<ssize_t>(written);
        if (ok && !grow) ok = ::ftruncate(fd, static_cast<off_t>(kept)) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "grow") != 0 && std::strcmp(argv[1], "cut") != 0)) {
        std::fprintf(stderr, "usage: rewrite_floor grow|cut FOLDER\n");
        return 2;
    }
    const bool grow = std::strcmp(argv[1], "grow") == 0;
    const std::string folder = argv[2];
    std::vector<std::string> paths;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] != '.') paths.push_back(folder + "/" + e->d_name);
        }
        ::closedir(dir);
    } else {
        std::perror(folder.c_str());
        return 2;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const unsigned threads = tw::SideBySideThreads();
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
        running.emplace_back([&] {
            for (std::size_t k; (k = next.fetch_add(1)) < paths.size();) {
                if (!Rewrite(paths[k], grow)) failed = true;
            }
        });
    }
    for (std::thread& t : running) t.join();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        std::perror("syncfs");
        return 3;
    }
    ::close(fd);
    if (failed) {
        std::fprintf(stderr, "some files could not be rewritten\n");
        return 3;
    }
    return 0;
}
