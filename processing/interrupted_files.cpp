#include "processing/interrupted_files.h"

#include "files/file_error.h"

namespace tw {

namespace {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;

// What a command had chosen, put back once recovery has asked for its own.
struct ChosenKey {
    std::string operation;
    SecretString password;
    SecretString keyMask;
    bool useKeyFile;
    std::string keyFilePath;

    explicit ChosenKey(const ProcessingContext& c)
        : operation(c.operation),
          password(c.password),
          keyMask(c.keyMask),
          useKeyFile(c.useKeyFile),
          keyFilePath(c.keyFilePath) {}
    void PutBack(ProcessingContext& c) const {
        c.operation = operation;
        c.password = password;
        c.keyMask = keyMask;
        c.useKeyFile = useKeyFile;
        c.keyFilePath = keyFilePath;
    }
};

}  // namespace

std::optional<RecoveryOutcome> OfferRecovery(Session& session, desktop::MessageBoxes& boxes,
                                             PasswordRequest& passwordbox,
                                             const InterruptedFile& file) {
    const bool rollingBack = file.entry.rollingBack;
    const std::string question =
        rollingBack
            ? DescribeInterruption(file) + " Finish restoring it now? (No leaves it for later.)"
            : DescribeInterruption(file) +
                  " Yes finishes the work, No rolls it back so that the file is as it "
                  "was before, Cancel leaves it for later.";
    const MessageAnswer answer =
        boxes.ShowMessage(MessageKind::Confirmation, question,
                          rollingBack ? MessageButtons::YesNo : MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel || (rollingBack && answer == MessageAnswer::No)) {
        return std::nullopt;
    }
    const RecoveryChoice choice =
        answer == MessageAnswer::No ? RecoveryChoice::RollBack : RecoveryChoice::Finish;

    ProcessingContext& context = session.context;
    const ChosenKey chosen(context);
    context.operation = file.entry.encrypt ? kOperationEncrypt : kOperationDecrypt;
    context.useKeyFile = false;
    passwordbox.ShowModal();
    std::optional<RecoveryOutcome> outcome;
    if (!context.password.empty() || context.useKeyFile) {
        try {
            outcome = RecoverFile(session, file, choice);
            if (outcome->result == RecoveryResult::LeftAlone) {
                // Asked at every start otherwise, about a file that is no more.
                if (boxes.ShowMessage(MessageKind::Confirmation,
                                      outcome->message +
                                          " Forget it? Its journal entry is then dropped; no "
                                          "file is touched.",
                                      MessageButtons::YesNo) == MessageAnswer::Yes) {
                    ForgetInterruptedFile(*session.journal, file);
                }
                chosen.PutBack(context);
                return outcome;
            }
            const bool done = outcome->result == RecoveryResult::Finished ||
                              outcome->result == RecoveryResult::RolledBack;
            boxes.ShowMessage(done && (outcome->renamed || choice == RecoveryChoice::RollBack ||
                                       outcome->result == RecoveryResult::RolledBack)
                                  ? MessageKind::Information
                                  : MessageKind::Warning,
                              outcome->message, MessageButtons::Ok);
        } catch (const FileError& e) {
            boxes.ShowMessage(MessageKind::Error, e.what(), MessageButtons::Ok);
        }
    }
    chosen.PutBack(context);
    return outcome;
}

void RecoverInterruptedFilesAtStart(Session& session, desktop::MessageBoxes& boxes,
                                    PasswordRequest& passwordbox) {
    if (!session.journal) return;
    InterruptedLookup found;
    try {
        found = FindInterruptedFiles(*session.journal, {});
    } catch (const FileError& e) {
        boxes.ShowMessage(MessageKind::Error, e.what(), MessageButtons::Ok);
        return;
    }
    for (const std::string& damaged : found.damaged) {
        boxes.ShowMessage(MessageKind::Warning,
                          "The journal entry " + damaged +
                              " cannot be read, so the file it stood for cannot be recovered. "
                              "It was left as it is.",
                          MessageButtons::Ok);
    }
    for (const InterruptedFile& file : found.files)
        OfferRecovery(session, boxes, passwordbox, file);
}

}  // namespace tw
