#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace tw {

// A file's device and inode as one hash, for the sets and maps of files a
// batch keeps: thousands of them are looked up, one or more per file.
inline std::size_t HashDeviceInode(std::uint64_t device, std::uint64_t inode) {
    return std::hash<std::uint64_t>()(device * 0x9E3779B97F4A7C15ull ^ inode);
}

struct DeviceInodeHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& file) const {
        return HashDeviceInode(file.first, file.second);
    }
};

}  // namespace tw
