#pragma once

#include <string>
#include <string_view>

namespace tw {

// Writes every byte to the open descriptor from where it stands, going on
// after short writes and interrupted calls. A failure throws FileError
// ("Cannot write file") naming path.
void WriteAll(int fd, std::string_view bytes, const std::string& path);

}  // namespace tw
