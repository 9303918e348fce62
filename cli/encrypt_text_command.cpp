#include "cli/encrypt_text_command.h"

#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/encryption_options.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/pieces_behind.h"
#include "cli/session_start.h"
#include "cli/stream_message_boxes.h"
#include "cli/text_filter_support.h"
#include "text/ciphertext_block.h"
#include "text/text_engine.h"

namespace tw::cli {

std::string_view EncryptTextCommand::Summary() const {
    return "encrypt standard input into one ciphertext block";
}

namespace {

struct Options {
    EncryptionOptions encryption;
    PasswordOptions password;
};

// The options the command takes; its help is made from them.
void Declare(OptionParser& parser, Options& options) {
    AddEngineOption(parser, options.encryption, {kEngineText, kEngineVavezodav},
                    "(the Vavezodav engine leaves no space\n"
                    "in the block)");
    AddChainOptions(parser, options.encryption,
                    "chain each character to the ciphertext before it, or not");
    AddChecksumOptions(parser, options.encryption,
                       "store a password check value in the block, or not");
    AddPasswordOptions(parser, options.password);
}

}  // namespace

std::string EncryptTextCommand::Help() const {
    Options options;
    OptionParser parser;
    Declare(parser, options);
    return std::string(
               "Usage: tarnwheel-cli encrypt-text [OPTION]...\n"
               "Reads all of standard input and writes it to standard output as one\n"
               "ciphertext block of printable characters (line breaks, tabs and bytes\n"
               "above 126 pass through unchanged). Empty input gives a block with an\n"
               "empty body.\n"
               "\n") +
           parser.OptionsHelp() + kPasswordPromptHelp +
           "The password is asked for twice.\n"
           "\n"
           "Options not given take their values from the settings file, else: text\n"
           "engine, no chaining, check value stored.\n" +
           kExitStatusHelp;
}

int EncryptTextCommand::Run(const std::vector<std::string>& args, Io& io) {
    Options options;
    OptionParser parser;
    Declare(parser, options);
    if (!ParseCommandArguments(parser, args, Operands::None, io, Name())) return kExitUsage;

    Session session;
    if (!StartCommandSession(session, io, Name())) return kExitIoError;
    ApplyEncryptionOptions(options.encryption, session);
    ProcessingContext& context = session.context;

    context.operation = kOperationEncrypt;
    context.useKeyFile = false;
    if (!ObtainCommandPassword(options.password, /*confirm=*/true, io, Name(), context))
        return kExitUsage;
    // The Binary engine (or none) chosen in the settings enciphers text with
    // the Text Engine: text is never run through the byte engine.
    context.encodingFormat =
        session.settings.engine == kEngineVavezodav ? EncodingFormat::Mail : EncodingFormat::Ascii;

    StreamMessageBoxes boxes(io.err);
    if (!BuildTextKey(session, boxes)) return kExitSkipped;

    // The body is enciphered block by block as the input comes, so memory
    // stays the same however long the text. Three threads pass each block
    // on: this one reads it, the next enciphers it, the last writes it out,
    // each kept until it is written. The reading is the one that may wait
    // for the input, so it stays here, where nothing waits for it to end.
    const TextEngine engine = EngineForFormat(context.encodingFormat);
    TextCipherStream cipher(session.schedule, engine, context.chained, /*encipher=*/true);
    io.out << kBlockStartMarker << kBlockLineBreak;
    std::exception_ptr thrown;
    {
        InputBlocks inputs(kStreamBlocks, kStreamBlock);
        std::vector<std::string> spelled(kStreamBlocks);
        std::atomic<bool> failed = false;
        // Once anything failed, nothing more is written: a block may then be
        // left as it was read.
        PiecesBehind output([&](std::string_view piece) {
            if (failed) return;
            if (!io.out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
                failed = true;
            }
        });
        // Declared after the output, so that it hands over all it has
        // before the output stops. Every block goes on to the output, so
        // that the reading, which waits for blocks to be written, goes on.
        std::size_t enciphered = 0;
        PiecesBehind encipher([&](std::string_view read) {
            const std::size_t k = enciphered++;
            std::string_view piece = read;
            if (!failed) {
                try {
                    char* body = inputs[k % kStreamBlocks];  // where read lies
                    std::size_t length = read.size();
                    if (engine == TextEngine::Vavezodav) {
                        std::string& spaces = spelled[k % kStreamBlocks];
                        spaces.clear();
                        AppendSpelledSpaces(read, spaces);
                        body = spaces.data();
                        length = spaces.size();
                    }
                    cipher.Run(body, length);
                    piece = std::string_view(body, length);
                } catch (...) {
                    thrown = std::current_exception();
                    failed = true;
                }
            }
            output.Add(piece);
        });
        for (std::size_t k = 0;; ++k) {
            // This block's buffers are free once what they held is written.
            if (k >= kStreamBlocks) output.WaitUntilTaken(k - kStreamBlocks + 1);
            if (failed) break;
            char* body = inputs[k % kStreamBlocks];
            const std::size_t n = ReadInputBlock(io, body, kStreamBlock);
            encipher.Add(std::string_view(body, n));
            if (n < kStreamBlock) break;
        }
    }
    if (thrown) std::rethrow_exception(thrown);
    io.out << TextBlockTail(session);
    return OutputWritten(io, Name()) ? kExitOk : kExitIoError;
}

}  // namespace tw::cli
