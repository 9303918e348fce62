#pragma once

#include <optional>
#include <string>

#include "cipher/secret_memory.h"

namespace tw::cli {

// Where a password is asked for when no password option is given. The real one
// is the controlling terminal; tests script the answers.
class Terminal {
  public:
    virtual ~Terminal() = default;
    // Whether there is anyone to ask. Without a terminal a prompt would wait
    // for ever (or read the data meant for a filter), so callers give up.
    virtual bool Available() = 0;
    // Shows prompt and reads one line without echoing it; the line ending is
    // not part of the result, which is kept in secret memory. nullopt when
    // input ends before a line.
    virtual std::optional<SecretString> ReadSecret(const std::string& prompt) = 0;
    // Shows prompt and reads one line with echo, for an answer that is no
    // secret (a confirmation). nullopt when input ends before a line.
    virtual std::optional<std::string> ReadLine(const std::string& prompt) = 0;
};

// The controlling terminal, /dev/tty, whatever standard input and output are
// (a filter's standard input carries its data). Echo is switched off while a
// line is read and restored afterwards, also when a signal ends the program.
class ControllingTerminal : public Terminal {
  public:
    bool Available() override;
    std::optional<SecretString> ReadSecret(const std::string& prompt) override;
    std::optional<std::string> ReadLine(const std::string& prompt) override;

  private:
    std::optional<SecretString> Ask(const std::string& prompt, bool echo);
};

}  // namespace tw::cli
