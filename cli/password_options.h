#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cipher/processing_context.h"
#include "cipher/secret_memory.h"
#include "cli/io.h"
#include "cli/option_parser.h"

namespace tw::cli {

// Where a command's password (or key-file mask) comes from. Never from the
// command line itself: other users can read it there.
struct PasswordOptions {
    std::optional<std::string> passwordFile;  // --password-file F: the first line of F
    std::optional<int> passwordFd;            // --password-fd N: the first line read from N
    std::optional<std::string> passwordEnv;   // --password-env VAR: the value of VAR
    std::optional<std::string> keyFile;       // --key-file K
};

// The number of an option's file descriptor into fd, or why value is none.
std::optional<std::string> ParseDescriptorNumber(const std::string& value, std::optional<int>& fd);

// Reads up to the first line feed of fd, without it (and without a CR before
// it). With mayReadAhead the descriptor may be read past the line. nullopt,
// with errno in *error, when reading fails.
std::optional<SecretString> ReadFirstLine(int fd, bool mayReadAhead, int* error);
// The same for the first line of the file at path, which may be read ahead.
// nullopt, with errno in *error, when it cannot be opened or read.
std::optional<SecretString> ReadFirstLineOfFile(const std::string& path, int* error);

// Whether a command offers --key-file. A command without a use for a key file
// still understands the option, so that it can say why it refuses it.
enum class KeyFileOption { Offered, Unlisted };

// Adds --password-file, --password-fd, --password-env and --key-file to parser.
void AddPasswordOptions(OptionParser& parser, PasswordOptions& options,
                        KeyFileOption keyFile = KeyFileOption::Offered);

// What the help says after those options: where the password comes from
// without them.
extern const char* const kPasswordPromptHelp;

// Gets the password, from the option given or else by asking on the terminal
// (twice when confirm is set), and leaves the context as the password dialog
// leaves it on OK: password is what was given (raw bytes, no line ending),
// useKeyFile and keyFilePath say whether a key file was named, and keyMask is
// the password when it was. The password may be empty. Returns an error
// message for the user instead when no password can be had.
//
// A password taken from the environment is wiped from it and the variable
// removed, so that no program this one starts inherits it and the process's
// environment, which other tools can read, no longer shows it.
//
// taken, when given, is the password the options gave earlier (see
// TakePasswordAhead): it stands for what they would give now.
std::optional<std::string> ObtainPassword(const PasswordOptions& options, bool confirm, Io& io,
                                          ProcessingContext& context,
                                          const SecretString* taken = nullptr);

// Whether the options give the password without anyone being asked, or
// waited for: the environment, or a regular file (not a pipe or a device).
bool PasswordTakenWithoutAsking(const PasswordOptions& options);

// The password of the options, taken before it is needed when that asks no
// one (PasswordTakenWithoutAsking), for work that can begin before the input
// is whole; nullopt when it cannot be had so, or a key file is named. It
// may be empty. Nothing is reported: the command obtains the password as
// ever when it needs it, passing this as taken (the environment's is gone
// from it by then), and a failure then is reported there.
std::optional<SecretString> TakePasswordAhead(const PasswordOptions& options, Io& io);

// ObtainPassword for a command, which also refuses an empty password unless a
// key file gives the key: one named in the options, or (keyFileNamed) one the
// data names itself, which then stands in the context too. A refusal is
// reported as a usage error and gives false (the command then ends with
// kExitUsage).
bool ObtainCommandPassword(const PasswordOptions& options, bool confirm, Io& io,
                           std::string_view command, ProcessingContext& context,
                           bool keyFileNamed = false, const SecretString* taken = nullptr);

}  // namespace tw::cli
