#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The volumes offered in the drive drop-down: the mount points of real file
// systems, sorted, "/" always among them. Kernel and pseudo file systems
// (proc, sysfs, cgroup, devpts, ...) and everything under /proc, /sys and /dev
// are left out: no file of the user's lives there.
std::vector<std::string> ParseMountedVolumes(std::string_view mountsTable);
// Reads the table from a mounts file (normally /proc/self/mounts).
std::vector<std::string> ReadMountedVolumes(const std::string& mountsFile = "/proc/self/mounts");

// The row of the volume that holds the path: the longest mount point that is the
// path or one of its parents; -1 when none is.
int VolumeOf(const std::string& path, const std::vector<std::string>& volumes);

}  // namespace tw
