#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/io.h"
#include "session/session.h"

namespace tw::cli {

// Takes each file through what the Encrypt or Decrypt command does to one
// file of the selected list (session.context.operation says which): it must
// exist, it is detected, passed over when already in the wanted state, handed
// to ProcessFile and renamed. The password options must already be in the
// context. Writes one line per file to io.out saying what became of it, and
// the core's messages to io.err.
//
// Returns kExitOk when every file was processed and renamed, kExitSkipped when
// any was passed over, refused or left under its old name, and kExitIoError
// (after reporting it) when an input/output failure stopped the batch: the
// files before it are done, the ones after it untouched.
int ProcessFiles(Session& session, const std::vector<std::string>& files, std::string_view command,
                 Io& io);

}  // namespace tw::cli
