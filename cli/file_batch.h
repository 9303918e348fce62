#pragma once

#include <string>
#include <vector>

#include "cli/batch_report.h"
#include "cli/file_walk.h"
#include "cli/password_options.h"
#include "session/session.h"

namespace tw::cli {

// The help of -r for encrypt and decrypt.
extern const char* const kRecursiveFileCommandHelp;

// What a walk through folders must leave out for a command with these
// options: the key file, whose bytes are the key, and the password file,
// which holds the password; either enciphered would lock the user out.
std::vector<WalkExclusion> WalkExclusions(const PasswordOptions& options);

// Takes each file through what the Encrypt or Decrypt command does to one
// file of the selected list (session.context.operation says which): it must
// exist, it is detected, passed over when already in the wanted state, handed
// to ProcessFile and renamed. The password options must already be in the
// context. Says through report what became of each file, and the core's
// messages; the engines report their progress to it.
//
// Returns kExitOk when every file was processed and renamed, kExitSkipped when
// any was passed over, refused or left under its old name, and kExitIoError
// (after reporting it) when an input/output failure stopped the batch: the
// files before it are done, the ones after it untouched.
int ProcessFiles(Session& session, const std::vector<ListedPath>& paths, BatchReport& report);

}  // namespace tw::cli
