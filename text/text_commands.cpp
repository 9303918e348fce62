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

TextCommands::TextCommands(Session& session, desktop::Editor& editor, desktop::Clipboard& clipboard,
                           desktop::MessageBoxes& boxes, PasswordRequest& passwordbox)
    : session_(session),
      editor_(editor),
      clipboard_(clipboard),
      boxes_(boxes),
      passwordbox_(passwordbox) {}

template <typename Command>
void TextCommands::Run(Command command) {
    try {
        command();
    } catch (const FileError& e) {
        // Only the key file is read; nothing was put back before it failed.
        boxes_.ShowMessage(MessageKind::Error, e.what(), MessageButtons::Ok);
    }
}

bool TextCommands::AskPassword() {
    passwordbox_.ShowModal();
    const ProcessingContext& context = session_.context;
    return !context.password.empty() || context.useKeyFile;
}

bool TextCommands::BuildKey(const std::string& text) {
    ProcessingContext& context = session_.context;
    if (context.useKeyFile) {
        context.skip = false;
        if (const auto refusal = ImportKeyForText(session_, text)) {
            boxes_.ShowMessage(MessageKind::Error, refusal->message, MessageButtons::Ok);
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
        boxes_.ShowMessage(MessageKind::Information, kImportedKeyMessage, MessageButtons::Ok);
        return false;
    }
    if (!BuildKey(text)) return false;
    DecryptTextBody(session_, text);
    if (!context.storedCheck.empty() && context.storedCheck != session_.schedule.checkString) {
        boxes_.ShowMessage(MessageKind::Warning, kWrongPasswordMessage, MessageButtons::Ok);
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
        std::string text = SelectionEndingBeforeNul(editor_);
        if (!EncryptSteps(text)) return;
        editor_.ReplaceSelection(text);
    });
}

void TextCommands::emnuencryptclipboardClick() {
    Run([&] {
        ProcessingContext& context = session_.context;
        context.operation = kOperationEncrypt;
        std::string text = clipboard_.Text();
        context.encodingFormat = TextFormatFor(session_.settings);
        context.useKeyFile = false;
        if (!AskPassword()) return;
        if (!EncryptSteps(text)) return;
        clipboard_.SetText(text);
    });
}

void TextCommands::dmnuDecryptSelectedTextClick() {
    Run([&] {
        ProcessingContext& context = session_.context;
        std::string text = editor_.SelectedText();
        // The parse comes first, so a selection without a block asks for no
        // password; the tag's key source then enters the dialog.
        ParseTextBlock(session_, boxes_, text);
        if (context.encodingFormat == EncodingFormat::Nonencoded) return;
        context.operation = kOperationDecrypt;
        if (!AskPassword()) return;
        if (!DecryptParsedBody(text)) return;
        editor_.ReplaceSelection(text);
    });
}

void TextCommands::dmnudecryptclipboardClick() {
    Run([&] {
        ProcessingContext& context = session_.context;
        context.operation = kOperationDecrypt;
        std::string text = clipboard_.Text();
        // Here the dialog comes first; the block's tag then overrides the key
        // source it left.
        if (!AskPassword()) return;
        ParseTextBlock(session_, boxes_, text);
        if (context.encodingFormat == EncodingFormat::Nonencoded) return;
        if (!DecryptParsedBody(text)) return;
        clipboard_.SetText(text);
    });
}

void TextCommands::editselectallClick() {
    editor_.SetSelectionStart(0);
    editor_.SetSelectionLength(static_cast<std::int64_t>(editor_.Text().size()));
}

void TextCommands::eraseclipboardClick() {
    clipboard_.Clear();
    // A password shown unmasked or a plain text highlighted in the editor
    // would otherwise stay pasteable with the middle mouse button.
    clipboard_.ClearOwnSelection();
}

}  // namespace tw
