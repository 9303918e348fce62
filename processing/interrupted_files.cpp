/*
 * Asks the user what to do with files that a stopped run left half processed, and drives their
 * recovery through message boxes and the password dialog. At start-up the journal is searched; one
 * file goes to OfferRecovery, several to OfferRecoveryOfAll. Both save the context's key settings
 * before the dialog, let the dialog and RecoverFile work through that shared context, and then put
 * the saved settings back. A file reported as LeftAlone loses its journal entry only if the user
 * agrees.
 */
#include "processing/interrupted_files.h"

#include <string>
#include <vector>

#include "files/file_error.h"
#include "processing/batch_progress.h"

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

// The key typed in the dialog reaches RecoverFile through session.context, not as an argument.
// Besides the "later" answer, nullopt comes back when no key was given or when RecoverFile threw,
// after its error box. session.journal must be set, since forgetting an entry dereferences it.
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
    // An entry already being rolled back offers no choice of direction, so No there means later.
    // With three buttons No means roll back and Cancel means later.
    const MessageAnswer answer =
        boxes.ShowMessage(MessageKind::Confirmation, question,
                          rollingBack ? MessageButtons::YesNo : MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel || (rollingBack && answer == MessageAnswer::No)) {
        return std::nullopt;
    }
    // For an entry already rolling back only Yes gets this far, so the choice passed on is Finish.
    // That is why the closing box looks at the result as well as at the choice.
    const RecoveryChoice choice =
        answer == MessageAnswer::No ? RecoveryChoice::RollBack : RecoveryChoice::Finish;

    ProcessingContext& context = session.context;
    const ChosenKey chosen(context);
    // The operation comes from the journal entry, not from the running command: a file interrupted
    // while encrypting opens the dialog for encryption even in the middle of a decrypt command.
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
                // This return bypasses the common ending, so the key settings have to be restored
                // here as well.
                chosen.PutBack(context);
                return outcome;
            }
            const bool done = outcome->result == RecoveryResult::Finished ||
                              outcome->result == RecoveryResult::RolledBack;
            // Finished with renamed false, after Finish was chosen, gives a Warning because the
            // file kept its old name. A rollback needs no rename to count as Information, and
            // Refused is a Warning.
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
    if (found.files.size() == 1) {
        OfferRecovery(session, boxes, passwordbox, found.files.front());
    } else if (found.files.size() > 1) {
        OfferRecoveryOfAll(session, boxes, passwordbox, found.files);
    }
}

// files must not be empty, because the question quotes files.front(). A refusal or FileError for
// one file is noted for the summary and does not end the batch.
void OfferRecoveryOfAll(Session& session, desktop::MessageBoxes& boxes,
                        PasswordRequest& passwordbox, const std::vector<InterruptedFile>& files) {
    const std::string count = std::to_string(files.size());
    const MessageAnswer answer = boxes.ShowMessage(
        MessageKind::Confirmation,
        count + " files were left half processed when the program was stopped. The first: " +
            DescribeInterruption(files.front()) +
            " Yes finishes the work on all of them, No rolls each back so that it is as it was "
            "before (one being restored is restored), Cancel leaves them for later.",
        MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel) return;
    const RecoveryChoice choice =
        answer == MessageAnswer::No ? RecoveryChoice::RollBack : RecoveryChoice::Finish;

    ProcessingContext& context = session.context;
    const ChosenKey chosen(context);
    // One password for all, asked once: a file whose work had another is
    // refused and waits for a later start.
    context.operation = kOperationDecrypt;
    context.useKeyFile = false;
    passwordbox.ShowModal();
    if (context.password.empty() && !context.useKeyFile) {
        chosen.PutBack(context);
        return;
    }
    // Two snapshots are now in use: chosen holds the command's settings for the end, given holds
    // what the dialog supplied, to be set again for each file.
    const ChosenKey given(context);

    std::size_t finished = 0;
    std::size_t rolledBack = 0;
    std::vector<std::string> notDone;  // why, for each file refused or failed
    std::vector<std::string> keptName;
    std::vector<const InterruptedFile*> gone;
    std::vector<std::string> goneWhy;
    {
        BatchProgressReport batch(session.progress, files.size());
        for (std::size_t k = 0; k < files.size(); ++k) {
            // Called before file k is worked on, so it reports the files already behind: with 3
            // files it gets 0, 1 and 2.
            batch.Done(k);
            // ProcessFile, for one, appends the key mask to context.password. Starting from the
            // key as given keeps a change made for one file from reaching the next.
            given.PutBack(context);
            try {
                const RecoveryOutcome outcome = RecoverFile(session, files[k], choice);
                switch (outcome.result) {
                    case RecoveryResult::Finished:
                        ++finished;
                        // Such a file counts as finished and is listed here too, so the two
                        // numbers in the summary overlap.
                        if (!outcome.renamed) keptName.push_back(outcome.message);
                        break;
                    case RecoveryResult::RolledBack:
                        ++rolledBack;
                        break;
                    case RecoveryResult::LeftAlone:
                        gone.push_back(&files[k]);
                        goneWhy.push_back(outcome.message);
                        break;
                    case RecoveryResult::Refused:
                        notDone.push_back(outcome.message);
                        break;
                }
            } catch (const FileError& e) {
                notDone.push_back(e.what());
            }
        }
    }
    chosen.PutBack(context);

    // With 5 files, of which 3 were finished, 1 rolled back and 1 refused, the text starts "3 of
    // the 5 files were finished, 1 rolled back. 1 was not recovered". Files left alone are not
    // counted here; they get their own question below.
    std::string told = std::to_string(finished) + " of the " + count + " files were finished, " +
                       std::to_string(rolledBack) + " rolled back.";
    if (!notDone.empty()) {
        told += " " + std::to_string(notDone.size()) + (notDone.size() == 1 ? " was" : " were") +
                " not recovered and will be offered again at the next start. The first: " +
                notDone.front();
    }
    if (!keptName.empty()) {
        told += " " + std::to_string(keptName.size()) + (keptName.size() == 1 ? " was" : " were") +
                " finished but kept the old name. The first: " + keptName.front();
    }
    boxes.ShowMessage(
        notDone.empty() && keptName.empty() ? MessageKind::Information : MessageKind::Warning, told,
        MessageButtons::Ok);
    if (!gone.empty() &&
        boxes.ShowMessage(MessageKind::Confirmation,
                          std::to_string(gone.size()) +
                              (gone.size() == 1 ? " file was" : " files were") +
                              " left alone. The first: " + goneWhy.front() +
                              " Forget them? Their journal entries are then dropped; no file is "
                              "touched.",
                          MessageButtons::YesNo) == MessageAnswer::Yes) {
        for (const InterruptedFile* file : gone) {
            try {
                ForgetInterruptedFile(*session.journal, *file);
            } catch (const FileError& e) {
                boxes.ShowMessage(MessageKind::Error, e.what(), MessageButtons::Ok);
                // The first failure ends the loop, so a journal that cannot be written gives one
                // error box instead of one per file. The entries after it stay in the journal.
                break;
            }
        }
    }
}

}  // namespace tw
