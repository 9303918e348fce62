#include "text/text_commands.h"

#include "cipher/engine_params.h"
#include "cipher/key_import.h"
#include "cipher/key_schedule.h"
#include "files/file_error.h"
#include "text/ciphertext_block.h"
#include "text/selection_text.h"

namespace tw {

using desktop::MessageButtons;
using desktop::MessageKind;

namespace {

// Text is never run through the byte engine of the files: the Binary choice
// enciphers text with the Text Engine, like the Text choice.
EncodingFormat TextFormatFor(const SettingsRecord& settings) {
    return settings.engine == kEngineVavezodav ? EncodingFormat::Mail : EncodingFormat::Ascii;
}

}  // namespace

TextCommands::TextCommands(Session& session, TextCommandDesktop desktop)
    : session_(session), desktop_(desktop) {}

template <typename Command>
void TextCommands::Run(Command command) {
    try {
        command();
    } catch (const FileError& e) {
        // Only the key file is read; nothing was put back before it failed.
        desktop_.boxes.ShowMessage(MessageKind::Error, e.what(), MessageButtons::Ok);
    }
}

bool TextCommands::AskPassword() {
    desktop_.passwordbox.ShowModal();
    const ProcessingContext& context = session_.context;
    return !context.password.empty() || context.useKeyFile;
}

bool TextCommands::BuildKey(const std::string& text) {
    ProcessingContext& context = session_.context;
    if (context.useKeyFile) {
        context.skip = false;
        if (const auto refusal = ImportKeyForText(session_, text)) {
            desktop_.boxes.ShowMessage(MessageKind::Error, refusal->message, MessageButtons::Ok);
            return false;
        }
        if (context.skip) return false;
        // The key is the eight key-file characters, then what was typed.
        context.password += context.keyMask;
    }
    if (context.password.empty()) return false;
    session_.schedule.params = TextParams;
    BuildKeySchedule(session_.schedule, session_.generator, context.password);
    return true;
}

bool TextCommands::EncryptSteps(std::string& text) {
    if (!BuildKey(text)) return false;
    EncryptTextBlock(session_, text);
    return true;
}

bool TextCommands::DecryptParsedBody(std::string& text) {
    ProcessingContext& context = session_.context;
    if (context.useKeyFile && context.keyFilePath.empty()) {
        desktop_.boxes.ShowMessage(MessageKind::Information, kImportedKeyMessage,
                                   MessageButtons::Ok);
        return false;
    }
    if (!BuildKey(text)) return false;
    DecryptTextBody(session_, text);
    if (!context.storedCheck.empty() && context.storedCheck != session_.schedule.checkString) {
        desktop_.boxes.ShowMessage(MessageKind::Warning, kWrongPasswordMessage, MessageButtons::Ok);
        return false;
    }
    return true;
}

void TextCommands::emnuencryptseltextClick() {
    Run([&] {
        ProcessingContext& context = session_.context;
        context.operation = kOperationEncrypt;
        context.useKeyFile = false;
        if (!AskPassword()) return;
        context.encodingFormat = TextFormatFor(session_.settings);
        std::string text = SelectionEndingBeforeNul(desktop_.editor);
        if (!EncryptSteps(text)) return;
        desktop_.editor.ReplaceSelection(text);
    });
}

void TextCommands::emnuencryptclipboardClick() {
    Run([&] {
        ProcessingContext& context = session_.context;
        context.operation = kOperationEncrypt;
        std::string text = desktop_.clipboard.Text();
        context.encodingFormat = TextFormatFor(session_.settings);
        context.useKeyFile = false;
        if (!AskPassword()) return;
        if (!EncryptSteps(text)) return;
        desktop_.clipboard.SetText(text);
    });
}

void TextCommands::dmnuDecryptSelectedTextClick() {
    Run([&] {
        ProcessingContext& context = session_.context;
        std::string text = desktop_.editor.SelectedText();
        // The parse comes first, so a selection without a block asks for no
        // password; the tag's key source then enters the dialog.
        ParseTextBlock(session_, desktop_.boxes, text);
        if (context.encodingFormat == EncodingFormat::Nonencoded) return;
        context.operation = kOperationDecrypt;
        if (!AskPassword()) return;
        if (!DecryptParsedBody(text)) return;
        desktop_.editor.ReplaceSelection(text);
    });
}

void TextCommands::dmnudecryptclipboardClick() {
    Run([&] {
        ProcessingContext& context = session_.context;
        context.operation = kOperationDecrypt;
        std::string text = desktop_.clipboard.Text();
        // Here the dialog comes first; the block's tag then overrides the key
        // source it left.
        if (!AskPassword()) return;
        ParseTextBlock(session_, desktop_.boxes, text);
        if (context.encodingFormat == EncodingFormat::Nonencoded) return;
        if (!DecryptParsedBody(text)) return;
        desktop_.clipboard.SetText(text);
    });
}

void TextCommands::editselectallClick() {
    desktop_.editor.SetSelectionStart(0);
    desktop_.editor.SetSelectionLength(static_cast<std::int64_t>(desktop_.editor.Text().size()));
}

void TextCommands::eraseclipboardClick() {
    desktop_.clipboard.Clear();
    // A password shown unmasked or a plain text highlighted in the editor
    // would otherwise stay pasteable with the middle mouse button.
    desktop_.clipboard.ClearOwnSelection();
}

}  // namespace tw
