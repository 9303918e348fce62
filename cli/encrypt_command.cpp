#include "cli/encrypt_command.h"

#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/encryption_options.h"
#include "cli/exit_code.h"
#include "cli/file_batch.h"
#include "cli/password_options.h"
#include "cli/session_start.h"

namespace tw::cli {

std::string_view EncryptCommand::Summary() const {
    return "encrypt files in place under a password or a key file";
}

std::string EncryptCommand::Help() const {
    return std::string(
               "Usage: tarnwheel-cli encrypt [OPTION]... FILE...\n"
               "Encrypts each FILE in place and renames it: the name is lower-cased, and\n"
               "scrambled behind \"{FE}\" when names are scrambled. Files that are already\n"
               "encrypted are passed over.\n"
               "\n"
               "  --engine E          text, binary or vavezodav (the text and Vavezodav engines\n"
               "                      encipher files alike, in the text engine's format)\n"
               "  --chain, --no-chain chain each byte to the data before it, or not\n"
               "  --checksum, --no-checksum\n"
               "                      store a password check value with the data, or not\n"
               "  --scramble-names, --preserve-names\n"
               "                      scramble file names on encryption, or keep them\n") +
           kPasswordOptionsHelp +
           "The password is asked for twice.\n"
           "\n"
           "Options not given take their values from the settings file, else: binary\n"
           "engine, no chaining, check value stored, names preserved.\n" +
           kExitStatusHelp;
}

int EncryptCommand::Run(const std::vector<std::string>& args, Io& io) {
    EncryptionOptions encryption;
    PasswordOptions password;
    OptionParser parser;
    AddEngineOption(parser, encryption, {kEngineText, kEngineBinary, kEngineVavezodav});
    AddChainOptions(parser, encryption);
    AddChecksumOptions(parser, encryption);
    AddNameOptions(parser, encryption);
    AddPasswordOptions(parser, password);
    const auto files = ParseCommandArguments(parser, args, Operands::Files, io, Name());
    if (!files) return kExitUsage;

    Session session;
    if (!StartCommandSession(session, io, Name())) return kExitIoError;
    ApplyEncryptionOptions(encryption, session);

    session.context.operation = kOperationEncrypt;
    if (!ObtainCommandPassword(password, /*confirm=*/true, io, Name(), session.context)) {
        return kExitUsage;
    }

    session.generator.SeedFromClock(*session.clock);
    return ProcessFiles(session, *files, Name(), io);
}

}  // namespace tw::cli
