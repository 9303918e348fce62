/*
 * Collects encryption choices from the command line as optional values, then lays them over a
 * session's settings. The Add functions only register callbacks, which write into the caller's
 * EncryptionOptions when the parser meets an option, so that object must outlive the parsing.
 * ApplyEncryptionOptions comes last and copies just the values that were set.
 */
#include "cli/encryption_options.h"

#include <algorithm>
#include <string>

namespace tw::cli {

namespace {

struct EngineWord {
    const char* word;
    std::uint8_t engine;
};
// The order here is the order in the help and in the error message, whatever the order of a
// command's accepted list.
constexpr EngineWord kEngineWords[] = {
    {"text", kEngineText}, {"binary", kEngineBinary}, {"vavezodav", kEngineVavezodav}};

bool Accepts(const std::vector<std::uint8_t>& accepted, std::uint8_t engine) {
    return std::find(accepted.begin(), accepted.end(), engine) != accepted.end();
}

// "text, binary or vavezodav".
std::string EngineWordList(const std::vector<std::uint8_t>& accepted) {
    std::vector<std::string> words;
    for (const EngineWord& entry : kEngineWords) {
        if (Accepts(accepted, entry.engine)) words.emplace_back(entry.word);
    }
    std::string list;
    for (std::size_t k = 0; k < words.size(); ++k) {
        // With three words the separators are ", " at k = 1 and " or " at k = 2; with two, k = 1
        // already gives " or ".
        if (k > 0) list += k + 1 == words.size() ? " or " : ", ";
        list += words[k];
    }
    return list;
}

}  // namespace

void AddEngineOption(OptionParser& parser, EncryptionOptions& options,
                     std::vector<std::uint8_t> accepted, const std::string& note) {
    const std::string help = EngineWordList(accepted) + " " + note;
    // The accepted list is captured by copy because the parameter is gone when the callback runs.
    parser.AddValue("--engine", "E", help, [&options, accepted](const std::string& value) {
        std::string known;
        for (const EngineWord& entry : kEngineWords) {
            // An engine known here but not accepted by the command fails like a misspelt one, and
            // is left out of the choices offered.
            if (!Accepts(accepted, entry.engine)) continue;
            if (value == entry.word) {
                options.engine = entry.engine;
                return std::optional<std::string>();
            }
            known += known.empty() ? "" : ", ";
            known += entry.word;
        }
        return std::optional<std::string>("unknown engine \"" + value + "\" (choose " + known +
                                          ")");
    });
}

void AddChainOptions(OptionParser& parser, EncryptionOptions& options, std::string help) {
    parser.AddFlag("--chain", std::move(help), [&options] { options.chain = true; });
    parser.AddContraryFlag("--no-chain", [&options] { options.chain = false; });
}

void AddChecksumOptions(OptionParser& parser, EncryptionOptions& options, std::string help) {
    parser.AddFlag("--checksum", std::move(help), [&options] { options.checksum = true; });
    parser.AddContraryFlag("--no-checksum", [&options] { options.checksum = false; });
}

void AddNameOptions(OptionParser& parser, EncryptionOptions& options) {
    parser.AddFlag("--scramble-names", "scramble file names on encryption, or keep them",
                   [&options] { options.scrambleNames = true; });
    parser.AddContraryFlag("--preserve-names", [&options] { options.scrambleNames = false; });
}

void ApplyEncryptionOptions(const EncryptionOptions& options, Session& session) {
    SettingsRecord& settings = session.settings;
    if (options.engine) settings.engine = *options.engine;
    if (options.chain) {
        settings.chaining = *options.chain ? 1 : 0;
        // The flag is kept in two places that must agree: ProcessFiles resets the context's from
        // the settings for each file it encrypts, while encrypt-text hands the context's straight
        // to its cipher.
        session.context.chained = *options.chain;
    }
    // The test is for presence, not value: --no-checksum holds false, yet is set and so writes 0.
    if (options.checksum) settings.appendChecksum = *options.checksum ? 1 : 0;
    if (options.scrambleNames) settings.scrambleNames = *options.scrambleNames ? 1 : 0;
}

}  // namespace tw::cli
