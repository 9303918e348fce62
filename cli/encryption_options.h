#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_parser.h"
#include "session/session.h"

namespace tw::cli {

// The choices the options window makes for an encryption, given on the
// command line instead. Each unset one keeps the value of the settings file.
struct EncryptionOptions {
    std::optional<std::uint8_t> engine;  // kEngineText, kEngineBinary or kEngineVavezodav
    std::optional<bool> chain;
    std::optional<bool> checksum;
    std::optional<bool> scrambleNames;
};

// The engines a command accepts for --engine, by their option words "text",
// "binary" and "vavezodav". The help lists the accepted words, then note.
void AddEngineOption(OptionParser& parser, EncryptionOptions& options,
                     std::vector<std::uint8_t> accepted, const std::string& note);
// --chain and --no-chain, --checksum and --no-checksum, each pair with its help.
void AddChainOptions(OptionParser& parser, EncryptionOptions& options, std::string help);
void AddChecksumOptions(OptionParser& parser, EncryptionOptions& options, std::string help);
void AddNameOptions(OptionParser& parser,
                    EncryptionOptions& options);  // --scramble-names, --preserve-names

// Writes the options given into the session's settings, as picking them in
// the options window would, including the chaining flag the engines read.
void ApplyEncryptionOptions(const EncryptionOptions& options, Session& session);

}  // namespace tw::cli
