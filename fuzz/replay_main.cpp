// Runs a fuzz target over the files and folders named on its command line,
// for builds without libFuzzer: every seed of the corpus is then a test.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"

namespace {

int RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}

int Run(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "%s: no such file or folder\n", path.c_str());
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) return RunFile(path);
    int count = 0;
    DIR* dir = opendir(path.c_str());
    while (dir != nullptr) {
        const dirent* e = readdir(dir);
        if (e == nullptr) break;
        if (e->d_name[0] == '.') continue;
        const int n = Run(path + "/" + e->d_name);
        if (n < 0) return n;
        count += n;
    }
    if (dir != nullptr) closedir(dir);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    int total = 0;
    for (int k = 1; k < argc; ++k) {
        const int n = Run(argv[k]);
        if (n < 0) return 1;
        total += n;
    }
    std::printf("%d inputs run\n", total);
    return total > 0 ? 0 : 1;
}
