#include "cli/decrypt_text_command.h"

#include <optional>
#include <utility>

#include "cipher/key_schedule.h"
#include "cli/ciphertext_block_follower.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/pieces_behind.h"
#include "cli/session_start.h"
#include "cli/stream_message_boxes.h"
#include "cli/text_filter_support.h"
#include "text/ciphertext_block.h"

namespace tw::cli {

namespace {

// Deciphered at a time while the stretch before it is written.
constexpr std::size_t kDecipherStretch = std::size_t{1} << 17;
constexpr const char* kImportedKeyMessage = "This text was encrypted with an imported key";
constexpr const char* kWrongPasswordMessage =
    "You have provided an incorrect password. Decryption canceled.";

}  // namespace

std::string_view DecryptTextCommand::Summary() const {
    return "decrypt the ciphertext block in standard input";
}

std::string DecryptTextCommand::Help() const {
    PasswordOptions password;
    OptionParser parser;
    AddPasswordOptions(parser, password);
    return std::string(
               "Usage: tarnwheel-cli decrypt-text [OPTION]...\n"
               "Finds the ciphertext block in standard input and writes to standard output\n"
               "the text before the block, the plain text and the text after it. The block\n"
               "names its engine, chaining and key source. A block that stores a check\n"
               "value is refused, and nothing is written, when the password is wrong.\n"
               "\n") +
           parser.OptionsHelp() + kPasswordPromptHelp + "\n" + kExitStatusHelp;
}

int DecryptTextCommand::Run(const std::vector<std::string>& args, Io& io) {
    PasswordOptions password;
    OptionParser parser;
    AddPasswordOptions(parser, password);
    if (!ParseCommandArguments(parser, args, Operands::None, io, Name())) return kExitUsage;

    Session session;
    if (!StartCommandSession(session, io, Name())) return kExitIoError;
    ProcessingContext& context = session.context;
    StreamMessageBoxes boxes(io.err);

    // As for a selection, the block is parsed before the password is asked,
    // so a text without a block asks for nothing. The input is held once:
    // the body is deciphered where it stands and the parts around it are
    // written from there.
    // Its markers are looked for as it arrives, while each stretch is still
    // in the processor's cache. A password that no one is asked for is taken
    // before the input, and the body deciphered while it arrives, under the
    // mode the settings give for new blocks: that is all of the work when the
    // block turns out to be of that mode, and is undone when not.
    const std::optional<SecretString> early = TakePasswordAhead(password, io);
    std::optional<CiphertextBlockFollower::Trial> trial;
    if (early && !early->empty()) {
        trial.emplace();
        trial->schedule.params = TextParams;
        RandomGenerator generator;
        BuildKeySchedule(trial->schedule, generator, *early);
        trial->format = session.settings.engine == kEngineVavezodav ? EncodingFormat::Mail
                                                                    : EncodingFormat::Ascii;
        trial->chained = context.chained;
    }
    CiphertextBlockFollower follower(std::move(trial));
    InputText text = ReadAllInput(io, &follower);
    const TextBlockLayout layout = follower.Layout(text.view());
    ApplyTextBlockMode(context, layout);
    if (context.encodingFormat == EncodingFormat::Nonencoded) {
        boxes.ShowMessage(desktop::MessageKind::Information, std::string(kNotEncryptedMessage),
                          desktop::MessageButtons::Ok);
        return kExitSkipped;
    }
    follower.Settle(context, text.data());

    context.operation = kOperationDecrypt;
    // The tag's key source stands; a key file given for a password block is
    // used too, as choosing one in the dialog would.
    const bool tagNamesKeyFile = context.useKeyFile;
    if (!ObtainCommandPassword(password, /*confirm=*/false, io, Name(), context, tagNamesKeyFile,
                               early ? &*early : nullptr)) {
        return kExitUsage;
    }

    if (context.useKeyFile && context.keyFilePath.empty()) {
        boxes.ShowMessage(desktop::MessageKind::Information, kImportedKeyMessage,
                          desktop::MessageButtons::Ok);
        return kExitSkipped;
    }
    char* const body = text.data() + layout.bodyBegin;
    const std::size_t bodyLength = layout.bodyEnd - layout.bodyBegin;
    if (!BuildTextKey(session, boxes, std::string_view(body, bodyLength))) return kExitSkipped;

    // In a damaged block whose check marker stands after the tag, the body
    // reaches into the text after the block; that text is written as it was.
    std::string suffix;
    std::string_view after = text.view().substr(layout.suffixBegin);
    if (layout.bodyEnd > layout.suffixBegin) {
        suffix = after;
        after = suffix;
    }
    // The check value stands for the password alone: a wrong one is refused
    // before anything is deciphered or written.
    if (!context.storedCheck.empty() && context.storedCheck != session.schedule.checkString) {
        boxes.ShowMessage(desktop::MessageKind::Warning, kWrongPasswordMessage,
                          desktop::MessageButtons::Ok);
        return kExitSkipped;
    }
    // The plain text goes out on a thread of its own, a stretch at a time,
    // while the next stretch is deciphered.
    {
        // What is written from the input stays as it is until the program
        // ends, so it may go into a pipe by reference.
        PiecesBehind output([&io](std::string_view piece) { WriteLasting(io, piece); });
        output.Add(text.view().substr(0, layout.prefixEnd));
        TextBodyDecipher decipher = follower.Decipher(session, text.data(), layout);
        while (!decipher.Done()) {
            const std::string_view plain = decipher.Next(kDecipherStretch);
            if (!plain.empty()) output.Add(plain);
        }
    }
    io.out.write(after.data(), static_cast<std::streamsize>(after.size()));
    return OutputWritten(io, Name()) ? kExitOk : kExitIoError;
}

}  // namespace tw::cli
