/*
 * Turns the password options of a command line into a filled ProcessingContext. AddPasswordOptions
 * registers parser actions that only record what was given in a PasswordOptions. After parsing,
 * ObtainPassword picks the one source named there, or asks on the terminal, and fills the context.
 * ObtainCommandPassword wraps it for commands, printing the refusal and rejecting an empty
 * password without a key file. TakePasswordAhead may run earlier; its result must then be handed
 * back as taken, because reading an environment variable also removes it.
 */
#include "cli/password_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/diagnostics.h"
#include "files/file_status.h"

namespace tw::cli {

const char* const kPasswordPromptHelp =
    "Without --password-file, --password-fd or --password-env the password is\n"
    "asked for on the terminal, without echo.\n";

// Follows the parser's ValueAction convention: a returned string is the refusal, nullopt means
// accepted. fd is written only on success, so a refused value leaves it as it was.
std::optional<std::string> ParseDescriptorNumber(const std::string& value, std::optional<int>& fd) {
    int number = -1;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, number);
    // The whole value must be a number: "7x" stops before the end, "+3" and " 3" do not parse at
    // all, a number too big for int sets ec, and "-1" parses but is negative.
    if (value.empty() || ec != std::errc() || ptr != end || number < 0) {
        return "\"" + value + "\" is not a file descriptor number";
    }
    fd = number;
    return std::nullopt;
}

// Reads up to the first line feed. A descriptor we were handed may carry more
// than the password (the rest is someone else's), so it is read a byte at a
// time; a file of our own can be read in blocks.
// The buffer is secret memory too, since it holds the password as read.
std::optional<SecretString> ReadFirstLine(int fd, bool mayReadAhead, int* error) {
    SecretString line;
    constexpr std::size_t kBufferSize = 4096;
    SecretArray<char, kBufferSize> buffer;
    const std::size_t step = mayReadAhead ? kBufferSize : 1;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), step);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            return std::nullopt;
        }
        // End of input also ends the line, so a file without a line feed gives all its bytes and
        // an empty one gives an empty password, not an error.
        if (n == 0) break;
        const std::string_view got(buffer.data(), static_cast<std::size_t>(n));
        const std::size_t lineFeed = got.find('\n');
        // Without a line feed in this block lineFeed is npos, and substr then yields the whole
        // block; the loop goes on to the next one.
        line += got.substr(0, lineFeed);
        if (lineFeed != std::string_view::npos) break;
    }
    // A password file written on another system may end its lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<SecretString> ReadFirstLineOfFile(const std::string& path, int* error) {
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor from programs started meanwhile, and O_NOCTTY keeps a
        // terminal named as the path from becoming the controlling one.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    // ReadFirstLine stores errno in *error itself, so the close that follows cannot change the
    // reported cause.
    auto line = ReadFirstLine(fd, true, error);
    ::close(fd);
    return line;
}

namespace {

// The value of the variable, which then leaves the environment. Its bytes
// are overwritten first: the string may be the one the process was started
// with, which /proc/PID/environ shows for as long as the process runs.
std::optional<SecretString> TakeFromEnvironment(const std::string& name) {
    char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // The copy has to come before the wipe, and the wipe before unsetenv, since value points into
    // the environment's own string. A variable that is set but empty gives an empty secret, not
    // nullopt.
    SecretString taken = value;
    explicit_bzero(value, taken.size());
    ::unsetenv(name.c_str());
    return taken;
}

std::optional<std::string> ParseDescriptor(const std::string& value, PasswordOptions& options) {
    return ParseDescriptorNumber(value, options.passwordFd);
}

struct Prompts {
    const char* first;
    const char* again;
    const char* mismatch;
};

// Asks once, or twice with confirm, and writes password only when the entries agree. A mismatch is
// returned as a refusal rather than asked again.
std::optional<std::string> Ask(const Prompts& prompts, bool confirm, Terminal& terminal,
                               SecretString& password) {
    if (!terminal.Available()) {
        return "no password given and no terminal to ask on: use --password-file, "
               "--password-fd or --password-env";
    }
    auto first = terminal.ReadSecret(prompts.first);
    if (!first) return "no password entered";
    if (confirm) {
        auto again = terminal.ReadSecret(prompts.again);
        if (!again) return "no password entered";
        if (*again != *first) return prompts.mismatch;
    }
    password = *first;
    return std::nullopt;
}

}  // namespace

// The actions keep a reference to options, so it must outlive every Parse call on this parser.
// They return an empty optional to accept the value; nothing is opened or read here, except that
// malformed descriptor numbers and variable names are refused at once.
void AddPasswordOptions(OptionParser& parser, PasswordOptions& options, KeyFileOption keyFile) {
    parser.AddValue("--password-file", "F",
                    "the password is the first line of file F (its bytes as they\n"
                    "are, without the line ending)",
                    [&options](const std::string& value) {
                        options.passwordFile = value;
                        return std::optional<std::string>();
                    });
    parser.AddValue(
        "--password-fd", "N", "the password is the first line read from file descriptor N",
        [&options](const std::string& value) { return ParseDescriptor(value, options); });
    parser.AddValue(
        "--password-env", "VAR",
        "the password is the value of environment variable VAR,\n"
        "which is then removed from the environment",
        [&options](const std::string& value) {
            // An environment variable's name cannot be empty or contain "=", which separates it
            // from its value.
            if (value.empty() || value.find('=') != std::string::npos) {
                return std::optional<std::string>("\"" + value + "\" is not a variable name");
            }
            options.passwordEnv = value;
            return std::optional<std::string>();
        });
    auto takeKeyFile = [&options](const std::string& value) {
        options.keyFile = value;
        return std::optional<std::string>();
    };
    if (keyFile == KeyFileOption::Offered) {
        parser.AddValue("--key-file", "K",
                        "take the key from key file K; the password, possibly empty,\n"
                        "then masks that key",
                        takeKeyFile);
    } else {
        // The path is still recorded, so the command can see that the option was given and refuse
        // it in its own words.
        parser.AddUnlisted("--key-file", takeKeyFile);
    }
}

std::optional<std::string> ObtainPassword(const PasswordOptions& options, bool confirm, Io& io,
                                          ProcessingContext& context, const SecretString* taken) {
    // Each bool counts as 0 or 1, so a sum above 1 means that two sources were named. This comes
    // before any source is read, so a variable is not used up by a call that is refused here.
    if (int{options.passwordFile.has_value()} + int{options.passwordFd.has_value()} +
            int{options.passwordEnv.has_value()} >
        1) {
        return "give only one of --password-file, --password-fd and --password-env";
    }
    if (options.keyFile) {
        // The key file is checked before the password is obtained, so a mistyped path is reported
        // without prompting the user or removing the variable.
        const FileStatus status = StatusOf(*options.keyFile);
        if (!status.IsThere()) {
            return "key file \"" + *options.keyFile + "\": " + std::strerror(status.error);
        }
        if (!status.IsRegular()) {
            return "key file \"" + *options.keyFile + "\" is not a regular file";
        }
    }

    SecretString password;
    int error = 0;
    // A password taken ahead goes before the options: its environment variable is already gone,
    // and looking it up again would report it as not set.
    if (taken != nullptr) {
        password = *taken;
    } else if (options.passwordFile) {
        auto line = ReadFirstLineOfFile(*options.passwordFile, &error);
        if (!line) {
            return "password file \"" + *options.passwordFile + "\": " + std::strerror(error);
        }
        password = *line;
    } else if (options.passwordEnv) {
        auto value = TakeFromEnvironment(*options.passwordEnv);
        if (!value) return "environment variable " + *options.passwordEnv + " is not set";
        password = *value;
    } else if (options.passwordFd) {
        auto line = ReadFirstLine(*options.passwordFd, false, &error);
        if (!line) {
            return "password descriptor " + std::to_string(*options.passwordFd) + ": " +
                   std::strerror(error);
        }
        password = *line;
    } else {
        // With a key file the secret is only a mask for the key and may be left empty, so the
        // wording differs.
        const Prompts prompts =
            options.keyFile
                ? Prompts{"Key mask (Enter for none): ", "Repeat key mask: ",
                          "the key masks do not match"}
                : Prompts{"Password: ", "Repeat password: ", "the passwords do not match"};
        if (auto refusal = Ask(prompts, confirm, io.terminal, password)) return refusal;
    }

    // The context is changed only from here on, so every refusal above leaves it untouched. Path
    // and mask are assigned even without a key file, which clears values from earlier use.
    context.password = password;
    context.useKeyFile = options.keyFile.has_value();
    context.keyFilePath = options.keyFile.value_or(std::string());
    context.keyMask = context.useKeyFile ? password : SecretString();
    return std::nullopt;
}

bool PasswordTakenWithoutAsking(const PasswordOptions& options) {
    if (options.passwordEnv) return true;
    // Not a pipe or a device, which might wait for someone.
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file counts as one. A path that cannot
    // be examined gives false.
    return options.passwordFile && ::stat(options.passwordFile->c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

std::optional<SecretString> TakePasswordAhead(const PasswordOptions& options, Io& io) {
    if (options.keyFile || !PasswordTakenWithoutAsking(options)) return std::nullopt;
    ProcessingContext context;
    // The refusal text is dropped and the local context discarded. No prompt can appear, because
    // the check above guarantees that a file or variable is named; if a second source is named
    // too, ObtainPassword refuses before reading either.
    if (ObtainPassword(options, /*confirm=*/false, io, context)) return std::nullopt;
    return context.password;
}

bool ObtainCommandPassword(const PasswordOptions& options, bool confirm, Io& io,
                           std::string_view command, ProcessingContext& context, bool keyFileNamed,
                           const SecretString* taken) {
    if (auto refusal = ObtainPassword(options, confirm, io, context, taken)) {
        ReportUsageError(io, command, *refusal);
        return false;
    }
    // This must follow ObtainPassword, which assigns useKeyFile from the options alone and would
    // overwrite keyFileNamed.
    context.useKeyFile = context.useKeyFile || keyFileNamed;
    if (context.password.empty() && !context.useKeyFile) {
        ReportUsageError(io, command, "the password is empty (only a key file can do without one)");
        return false;
    }
    return true;
}

}  // namespace tw::cli
