// The command line's arguments: every option a command declares, parsed from
// arbitrary words (zero bytes separate them), and the names it would print.
// No command is run on them, since a command would act on the files named.

#include "cli/application.h"
#include "cli/encryption_options.h"
#include "cli/option_parser.h"
#include "cli/password_options.h"
#include "cli/printable.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = tw::fuzz::Split(tw::fuzz::Bytes(data, size), 64);

    tw::cli::EncryptionOptions encryption;
    tw::cli::PasswordOptions password;
    tw::cli::OptionParser parser;
    tw::cli::AddEngineOption(parser, encryption,
                             {tw::kEngineText, tw::kEngineBinary, tw::kEngineVavezodav}, "");
    tw::cli::AddChainOptions(parser, encryption, "chain");
    tw::cli::AddChecksumOptions(parser, encryption, "checksum");
    tw::cli::AddNameOptions(parser, encryption);
    tw::cli::AddPasswordOptions(parser, password);
    bool flag = false;
    parser.AddFlag("--roll-back", "roll back", [&] { flag = true; });
    const tw::cli::OptionParser::Result result = parser.Parse(args);
    if (!result.ok() && result.error.empty()) __builtin_trap();
    tw::cli::AsksForHelp(args);

    for (const std::string& arg : args) {
        const std::string shown = tw::cli::Printable(arg);
        for (const char c : shown) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7F) __builtin_trap();  // nothing that drives a terminal
        }
    }
    return 0;
}
