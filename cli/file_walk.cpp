/*
 * Turns command-line operands into one ordered list of paths. ListOperands drives a Walk that
 * lives for a single call: Operand sends a folder to Folder, which recurses depth first, and
 * anything else to AddFile, which drops entries already seen. Both append to the same list, so its
 * order is the order of the visit. A folder or entry that cannot be read becomes a list entry of
 * its own and does not stop the walk.
 */
#include "cli/file_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "files/device_inode_hash.h"
#include "files/file_path.h"
#include "files/letter_case.h"
#include "processing/directory_listing.h"

namespace tw::cli {

namespace {

using Identity = std::pair<dev_t, ino_t>;

// A name in a folder, whatever path leads to it: the folder's identity and
// the name. Two spellings of one path ("a/b", "./a/b") give the same entry;
// two hard links to one file do not, and both are the user's to process.
using EntryKey = std::tuple<dev_t, ino_t, std::string>;

struct EntryKeyHash {
    // Equal keys must give equal hashes. A collision costs only time, since the set then compares
    // the whole tuple.
    std::size_t operator()(const EntryKey& key) const {
        const std::size_t folder = HashDeviceInode(static_cast<std::uint64_t>(std::get<0>(key)),
                                                   static_cast<std::uint64_t>(std::get<1>(key)));
        return folder ^ (std::hash<std::string>()(std::get<2>(key)) * 31);
    }
};

class Walk {
  public:
    explicit Walk(const std::vector<WalkExclusion>& exclusions) {
        for (const WalkExclusion& exclusion : exclusions) {
            struct stat info {};
            // stat follows symbolic links, so an exclusion given as a link stands for the file it
            // points to. A path that cannot be looked at adds no exclusion.
            if (stat(exclusion.path.c_str(), &info) == 0) {
                excluded_.push_back({{info.st_dev, info.st_ino}, exclusion.why});
            }
        }
    }

    void Operand(const std::string& path, bool recursive) {
        struct stat info {};
        // lstat does not follow a link, so a link to a folder goes on to AddFile, as does a path
        // that does not exist. The exclusions apply inside folders only: a file named as an
        // operand is not compared with them.
        if (recursive && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            Folder(path, info);
            return;
        }
        AddFile(path);
    }

    // Moves the list out, so this must be the last call on a Walk.
    std::vector<ListedPath> Take() { return std::move(listed_); }

    // Room for this many names at least: the operands are mostly files.
    void Expect(std::size_t count) {
        listed_.reserve(count);
        seen_.reserve(count);
    }

  private:
    void Folder(const std::string& path, const struct stat& info) {
        const Identity identity{info.st_dev, info.st_ino};
        // A folder inside itself (a bind mount) would never end.
        if (std::find(open_.begin(), open_.end(), identity) != open_.end()) {
            listed_.push_back({path, ListedPath::Kind::LeftOut, "a folder already being walked"});
            return;
        }
        std::vector<std::string> names;
        {
            // The enclosing block closes the folder before the recursion below, so a deep tree
            // holds one folder open at a time, not one for each level.
            std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
            if (!dir) {
                listed_.push_back({path, ListedPath::Kind::Failed, std::strerror(errno)});
                return;
            }
            // readdir returns null both at the end and on an error, and only an error sets errno.
            // It must therefore be 0 before each call to tell the two apart.
            errno = 0;
            while (const dirent* entry = readdir(dir.get())) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
                errno = 0;
            }
            if (errno != 0) {
                // A reading that breaks off drops the names collected so far: the folder is listed
                // once as Failed, with none of its files.
                listed_.push_back({path, ListedPath::Kind::Failed, std::strerror(errno)});
                return;
            }
        }
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // Names that differ only in letter case are settled by their bytes, so "README" always
            // comes before "readme".
            const int c = CompareIgnoringCase(a, b);
            return c != 0 ? c < 0 : a < b;
        });

        // Only the folders above the current one stay in open_. A folder reached again from
        // another operand is therefore walked again, and AddFile drops its repeated files.
        open_.push_back(identity);
        for (const std::string& name : names) {
            const std::string child = JoinPath(path, name);
            struct stat childInfo {};
            if (lstat(child.c_str(), &childInfo) != 0) {
                // Gone since the folder was read, or unreachable.
                listed_.push_back({child, ListedPath::Kind::Failed, std::strerror(errno)});
            } else if (S_ISDIR(childInfo.st_mode)) {
                Folder(child, childInfo);
            } else if (S_ISLNK(childInfo.st_mode)) {
                listed_.push_back(
                    {child, ListedPath::Kind::LeftOut, "a symbolic link, not followed"});
            } else if (!S_ISREG(childInfo.st_mode)) {
                listed_.push_back({child, ListedPath::Kind::LeftOut, "not a regular file"});
            } else if (const std::string* why = Excluded(childInfo)) {
                listed_.push_back({child, ListedPath::Kind::LeftOut, *why});
            } else {
                AddFile(child);
            }
        }
        open_.pop_back();
    }

    // Compares device and inode, so a hard link with another name is caught too. The pointer leads
    // into excluded_, which does not change after the constructor.
    const std::string* Excluded(const struct stat& info) const {
        for (const auto& [identity, why] : excluded_) {
            if (identity == Identity{info.st_dev, info.st_ino}) return &why;
        }
        return nullptr;
    }

    void AddFile(const std::string& path) {
        const std::string name = FileNameOf(path);
        // Without a real last name, or with a folder that cannot be looked at, there is no key to
        // compare. The path is then listed each time it comes.
        if (!name.empty() && name != "." && name != "..") {
            if (const Identity* folder = FolderIdentity(FolderOf(path))) {
                if (!seen_.insert(EntryKey{folder->first, folder->second, name}).second) return;
            }
        }
        listed_.push_back({path, ListedPath::Kind::File, {}});
    }

    // The folder's device and inode, or null when it cannot be looked at.
    // Operands are mostly names in a few folders: each is looked at once.
    const Identity* FolderIdentity(const std::string& folder) {
        auto found = folders_.find(folder);
        if (found == folders_.end()) {
            struct stat info {};
            std::optional<Identity> identity;
            // stat follows links here, so a file reached through a link to its folder gets the
            // same key as one reached directly. A failure is kept as an empty optional and not
            // tried again.
            if (stat(folder.c_str(), &info) == 0) identity = Identity{info.st_dev, info.st_ino};
            found = folders_.emplace(folder, identity).first;
        }
        // The pointer stays good while folders_ grows, because a std::map does not move its
        // elements.
        return found->second ? &*found->second : nullptr;
    }

    std::vector<std::pair<Identity, std::string>> excluded_;
    std::vector<Identity> open_;  // the folders from the operand down to the one walked
    std::unordered_set<EntryKey, EntryKeyHash> seen_;
    // Keyed by the folder's spelling: "a" and "./a" are two entries holding one identity.
    std::map<std::string, std::optional<Identity>> folders_;
    std::vector<ListedPath> listed_;
};

}  // namespace

std::vector<ListedPath> ListOperands(const std::vector<std::string>& operands, bool recursive,
                                     const std::vector<WalkExclusion>& exclusions) {
    Walk walk(exclusions);
    walk.Expect(operands.size());
    for (const std::string& operand : operands) walk.Operand(operand, recursive);
    return walk.Take();
}

}  // namespace tw::cli
