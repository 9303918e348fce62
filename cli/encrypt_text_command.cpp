#include "cli/encrypt_text_command.h"

#include "cipher/file_error.h"
#include "cipher/key_import.h"
#include "cli/diagnostics.h"
#include "cli/encryption_options.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/session_start.h"
#include "cli/stream_message_boxes.h"
#include "cli/text_filter_support.h"
#include "text/ciphertext_block.h"

namespace tw::cli {

std::string_view EncryptTextCommand::Summary() const {
    return "encrypt standard input into one ciphertext block";
}

std::string EncryptTextCommand::Help() const {
    return std::string(
               "Usage: tarnwheel-cli encrypt-text [OPTION]...\n"
               "Reads all of standard input and writes it to standard output as one\n"
               "ciphertext block of printable characters (line breaks, tabs and bytes\n"
               "above 126 pass through unchanged). Empty input gives a block with an\n"
               "empty body.\n"
               "\n"
               "  --engine E          text or vavezodav (the Vavezodav engine leaves no space\n"
               "                      in the block)\n"
               "  --chain, --no-chain chain each character to the ciphertext before it, or not\n"
               "  --checksum, --no-checksum\n"
               "                      store a password check value in the block, or not\n") +
           kPasswordOptionsHelp +
           "The password is asked for twice.\n"
           "\n"
           "Options not given take their values from the settings file, else: text\n"
           "engine, no chaining, check value stored.\n" +
           kExitStatusHelp;
}

int EncryptTextCommand::Run(const std::vector<std::string>& args, Io& io) {
    EncryptionOptions encryption;
    PasswordOptions password;
    OptionParser parser;
    AddEngineOption(parser, encryption, {kEngineText, kEngineVavezodav});
    AddChainOptions(parser, encryption);
    AddChecksumOptions(parser, encryption);
    AddPasswordOptions(parser, password);
    const OptionParser::Result parsed = parser.Parse(args);
    if (!parsed.ok()) return ReportUsageError(io, Name(), parsed.error);
    if (!parsed.operands.empty()) {
        return ReportUsageError(io, Name(),
                                "a filter takes no file; give the text on standard input");
    }

    Session session;
    try {
        StartSession(session, io.settingsPath);
    } catch (const FileError& error) {
        return ReportIoError(io, Name(), error.what());
    }
    ApplyEncryptionOptions(encryption, session);
    ProcessingContext& context = session.context;

    std::string text = ReadAllInput(io);
    context.operation = kOperationEncrypt;
    context.useKeyFile = false;
    if (auto refusal = ObtainPassword(password, /*confirm=*/true, io, context)) {
        return ReportUsageError(io, Name(), *refusal);
    }
    if (context.password.empty() && !context.useKeyFile) {
        return ReportUsageError(io, Name(),
                                "the password is empty (only a key file can do without one)");
    }
    // The Binary engine (or none) chosen in the settings enciphers text with
    // the Text Engine: text is never run through the byte engine.
    context.encodingFormat =
        session.settings.engine == kEngineVavezodav ? EncodingFormat::Mail : EncodingFormat::Ascii;

    StreamMessageBoxes boxes(io.err);
    if (context.useKeyFile) {
        context.skip = false;
        ImportKeyForText(session, boxes, text);
        if (context.skip) return kExitSkipped;
        context.password += context.keyMask;
    }
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, context.password);
    EncryptTextBlock(session, text);

    io.out << text;
    io.out.flush();
    return kExitOk;
}

}  // namespace tw::cli
