/*
 * Turns a mounts table into a sorted list of volumes, and finds which row of such a list holds a
 * path. Each table line is read as device, mount point and type; the mount point is unescaped
 * before it is filtered, so the tests and the result use the real path. VolumeOf returns an index,
 * which is valid only for the list it was given.
 */
#include "processing/mounted_volumes.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace tw {
namespace {

constexpr std::array<std::string_view, 24> kPseudoTypes = {
    "proc",       "sysfs",    "devtmpfs",  "devpts",   "cgroup",      "cgroup2",
    "securityfs", "debugfs",  "tracefs",   "pstore",   "bpf",         "mqueue",
    "hugetlbfs",  "configfs", "fusectl",   "autofs",   "binfmt_misc", "efivarfs",
    "rpc_pipefs", "nsfs",     "selinuxfs", "squashfs", "ramfs",       "fuse.gvfsd-fuse"};

// The slash after the root is required, so /dev/shm is under the tree and /device is not.
bool UnderSystemTree(const std::string& mountPoint) {
    for (std::string_view root : {"/proc", "/sys", "/dev"}) {
        if (mountPoint == root) return true;
        if (mountPoint.size() > root.size() && mountPoint.starts_with(root) &&
            mountPoint[root.size()] == '/')
            return true;
    }
    return false;
}

// The mounts table writes space, tab, newline and backslash as \040 and so on.
std::string Unescape(const std::string& field) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            // Three octal digits make one byte: \040 gives 0*64 + 4*8 + 0 = 32, a space.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> ParseMountedVolumes(std::string_view mountsTable) {
    // Starting with the root keeps it in the result even when the table is empty or could not be
    // read. The table's own line for it is then a duplicate, which the sort and unique steps
    // remove.
    std::vector<std::string> volumes{"/"};
    std::istringstream lines{std::string(mountsTable)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type)) continue;
        mountPoint = Unescape(mountPoint);
        if (mountPoint.empty() || mountPoint[0] != '/') continue;
        if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end())
            continue;
        if (UnderSystemTree(mountPoint)) continue;
        volumes.push_back(mountPoint);
    }
    std::sort(volumes.begin(), volumes.end());
    volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
    return volumes;
}

std::vector<std::string> ReadMountedVolumes(const std::string& mountsFile) {
    std::ifstream in(mountsFile);
    std::stringstream text;
    text << in.rdbuf();
    return ParseMountedVolumes(text.str());
}

int VolumeOf(const std::string& path, const std::vector<std::string>& volumes) {
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::string& v = volumes[i];
        const bool holds = v == "/" || path == v ||
                           (path.size() > v.size() && path.starts_with(v) && path[v.size()] == '/');
        // The longest match wins: for /home/a/x with the rows "/" and "/home", row 1 replaces row
        // 0.
        if (holds && (best < 0 || v.size() > bestLength)) {
            best = static_cast<int>(i);
            bestLength = v.size();
        }
    }
    return best;
}

}  // namespace tw
