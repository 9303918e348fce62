#include "cli/encryption_options.h"

#include <algorithm>
#include <string>

namespace tw::cli {

namespace {

struct EngineWord {
    const char* word;
    std::uint8_t engine;
};
constexpr EngineWord kEngineWords[] = {
    {"text", kEngineText}, {"binary", kEngineBinary}, {"vavezodav", kEngineVavezodav}};

}  // namespace

void AddEngineOption(OptionParser& parser, EncryptionOptions& options,
                     std::vector<std::uint8_t> accepted) {
    parser.AddValue("--engine", [&options, accepted](const std::string& value) {
        std::string known;
        for (const EngineWord& entry : kEngineWords) {
            if (std::find(accepted.begin(), accepted.end(), entry.engine) == accepted.end()) {
                continue;
            }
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

void AddChainOptions(OptionParser& parser, EncryptionOptions& options) {
    parser.AddFlag("--chain", [&options] { options.chain = true; });
    parser.AddFlag("--no-chain", [&options] { options.chain = false; });
    parser.AddConflict({"--chain", "--no-chain"});
}

void AddChecksumOptions(OptionParser& parser, EncryptionOptions& options) {
    parser.AddFlag("--checksum", [&options] { options.checksum = true; });
    parser.AddFlag("--no-checksum", [&options] { options.checksum = false; });
    parser.AddConflict({"--checksum", "--no-checksum"});
}

void AddNameOptions(OptionParser& parser, EncryptionOptions& options) {
    parser.AddFlag("--scramble-names", [&options] { options.scrambleNames = true; });
    parser.AddFlag("--preserve-names", [&options] { options.scrambleNames = false; });
    parser.AddConflict({"--scramble-names", "--preserve-names"});
}

void ApplyEncryptionOptions(const EncryptionOptions& options, Session& session) {
    SettingsRecord& settings = session.settings;
    if (options.engine) settings.engine = *options.engine;
    if (options.chain) {
        settings.chaining = *options.chain ? 1 : 0;
        session.context.chained = *options.chain;
    }
    if (options.checksum) settings.appendChecksum = *options.checksum ? 1 : 0;
    if (options.scrambleNames) settings.scrambleNames = *options.scrambleNames ? 1 : 0;
}

}  // namespace tw::cli
