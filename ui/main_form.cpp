/*
 * Carries out the main window's commands by moving text between files and the editor, and keeps
 * the session's list, viewed index and current file in step with the caption, status panels and
 * browse control. Handlers run their steps inside Guarded, which turns a file or print error into
 * a box and a false result; the steps themselves throw. Before another file's text replaces the
 * editor's, the handlers here run AskSaveChanges and stop when it fails. editorFile_ records which
 * file the text came from, and a plain Save writes without asking for a name only when that path
 * equals the current file.
 */
#include "ui/main_form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "cipher/format_detection.h"
#include "cipher/format_display.h"
#include "files/file_error.h"
#include "files/file_path.h"
#include "files/file_status.h"
#include "files/letter_case.h"
#include "processing/command_boundary.h"
#include "ui/application_title.h"
#include "ui/atomic_file_write.h"
#include "ui/editor_text_lines.h"

namespace tw {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;
using desktop::TextEncoding;

namespace {

constexpr const char* kFilesSelectedSuffix = " file(s) selected for processing.";
constexpr const char* kSizePrefix = "Current File Size ... ";
constexpr const char* kFormatPrefix = "Encoding format...";

// Where printing starts on each page, and the left edge of every line.
constexpr int kPrintTop = 270;
constexpr int kPrintLeft = 250;

// The most bytes a file of kMaxLength characters can take: every character a
// four-byte sequence. Anything longer is too large without reading it.
constexpr std::int64_t kMaxEditorFileBytes = 4 * desktop::Editor::kMaxLength;

std::string Caption(const std::string& name) {
    return name + " - " + kApplicationTitle;
}

// Returns the whole file, or an empty string with *tooLarge set when it holds more than limit
// bytes. The size from fstat is only a first guess: the loop goes on until read returns 0, so a
// file that grows meanwhile is still read to its end, and the limit is checked again as bytes
// arrive.
std::string ReadFileBytes(const std::string& path, std::int64_t limit, bool* tooLarge) {
    // Without O_NONBLOCK a FIFO would hold the program until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw FileError::FromErrno(path, "Cannot open file", errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the value for the message is kept first.
        const int saved = errno;
        ::close(fd);
        throw FileError::FromErrno(path, "Cannot read file", saved);
    }
    // The type is checked on the open descriptor, so the check and the later reads concern the
    // same file.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(path, "Cannot read file \"" + path + "\". It is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *tooLarge = st.st_size > limit;
    std::string bytes;
    if (*tooLarge) {
        ::close(fd);
        return bytes;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        // A full buffer grows, because a read of 0 bytes would return 0 and look like the end of
        // the file. A 10-byte file fills its buffer, which then becomes 65546 bytes, and the next
        // read returns the real 0.
        if (done == bytes.size()) bytes.resize(bytes.size() + 65536);
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal came before any byte was read; the same read is tried again.
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            throw FileError::FromErrno(path, "Cannot read file", saved);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        if (static_cast<std::int64_t>(done) > limit) {
            *tooLarge = true;
            ::close(fd);
            return {};
        }
    }
    ::close(fd);
    // Cuts off the unused tail, as done counts the bytes really read.
    bytes.resize(done);
    return bytes;
}

void CreateEmptyFile(const std::string& path) {
    // O_TRUNC empties a file that already exists, so the overwrite question must come before this
    // call.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw FileError::FromErrno(path, "Cannot create file", errno);
    if (::close(fd) != 0) throw FileError::FromErrno(path, "Cannot create file", errno);
}

// A whole number, with an optional sign, and nothing else.
std::optional<int> ParseWholeNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so the plus is stepped over here.
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // A number too large for int sets error, and trailing text leaves end before last: "12pt"
    // stops at the p and is refused.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

}  // namespace

// The references are taken out of desktop one by one, so that struct need not outlive the call,
// only what it refers to. The two command objects receive this presenter while it is still being
// built; they are declared last, so the other members already exist by then.
Tmainform::Tmainform(Session& session, MainFormDesktop desktop, FileSelection& openform,
                     PasswordRequest& passwordbox, std::string helpFile)
    : session_(session),
      view_(desktop.view),
      editor_(desktop.editor),
      boxes_(desktop.boxes),
      saveDialog_(desktop.saveDialog),
      printer_(desktop.printer),
      help_(desktop.help),
      openform_(openform),
      helpFile_(std::move(helpFile)),
      fileCommands_(session, desktop.boxes, passwordbox, *this),
      destroyCommands_(session, desktop.boxes, openform, *this) {}

// ---- errors at the command boundary ----

void Tmainform::ReportError(const std::string& message) {
    ShowErrorBox(boxes_, message);
}

// Runs one step and tells the caller whether to go on. A step that throws is not rolled back:
// callers that moved the viewed index follow a false result with ShowViewedEntryAfterError.
template <typename Step>
bool Tmainform::Guarded(Step step) {
    try {
        return ShowingFileErrors(boxes_, step);
    } catch (const desktop::PrintError& e) {
        ReportError(e.what());
    }
    return false;
}

// ---- state and status display ----

void Tmainform::ShowStartState() {
    ProcessingContext& context = session_.context;
    if (context.currentFile.empty()) context.currentFile = kUntitled;
    view_.SetCaption(Caption(context.currentFile));
    view_.SetStatusPanel(0, std::to_string(session_.selectedlist.size()) + kFilesSelectedSuffix);
    view_.SetStatusPanel(1, "");
    view_.SetStatusPanel(2, "");
    freshText_ = true;
    view_.SetUndoEnabled(false);
    // The maximum is the last index, so an empty list gives -1.
    view_.SetEditScrollMax(static_cast<int>(session_.selectedlist.size()) - 1);
    view_.SetEditScrollPosition(session_.viewedIndex);
    editorFile_ = EditorFileText::Empty("");
    FillFontList();
}

// Name, caption and count are set before detection, so when it throws the window already names the
// new file. Detection puts its results into the context, from which ShowFileStatus then fills the
// panels. "Untitled" skips it, having no file to read.
void Tmainform::ShowCurrentFile(const std::string& name) {
    ProcessingContext& context = session_.context;
    context.currentFile = name;
    view_.SetCaption(Caption(name));
    view_.SetStatusPanel(0, std::to_string(session_.selectedlist.size()) + kFilesSelectedSuffix);
    if (name != kUntitled) {
        try {
            DetectEncodingFormat(context, name);
        } catch (const FileError&) {
            // The panels would otherwise go on describing the file shown before.
            view_.SetStatusPanel(1, "");
            view_.SetStatusPanel(2, "");
            throw;
        }
    }
    ShowFileStatus(name);
}

// For callers whose context already describes this file: the display is that of ShowCurrentFile,
// but nothing is detected anew, so size and format appear as the context holds them.
void Tmainform::ShowDetectedFile(const std::string& name) {
    session_.context.currentFile = name;
    view_.SetCaption(Caption(name));
    view_.SetStatusPanel(0, std::to_string(session_.selectedlist.size()) + kFilesSelectedSuffix);
    ShowFileStatus(name);
}

void Tmainform::ShowFileStatus(const std::string& name) {
    const ProcessingContext& context = session_.context;
    if (name != kUntitled) {
        view_.SetStatusPanel(1, kSizePrefix + std::to_string(context.currentFileSize));
        view_.SetStatusPanel(2, kFormatPrefix + FormatDisplay(context));
    } else {
        view_.SetStatusPanel(1, std::string(kSizePrefix) + "0");
        view_.SetStatusPanel(2, std::string(kFormatPrefix) + "NONENCODED");
    }
    // Tells RichEdit1Change to take the next change as the arrival of new text, not as the user's
    // edit.
    freshText_ = true;
    view_.SetUndoEnabled(false);
}

// The size is checked twice: in bytes before reading, then in characters once the encoding is
// known. The second check is needed because an ASCII file within the byte limit can still hold up
// to four times kMaxLength characters.
void Tmainform::LoadViewedFile(const std::string& path) {
    bool tooLarge = false;
    std::string bytes;
    try {
        bytes = ReadFileBytes(path, kMaxEditorFileBytes, &tooLarge);
    } catch (const FileError&) {
        // The editor keeps its text, but that text is no longer the current
        // file's: a Save must ask for a name rather than write it there.
        editorFile_ = EditorFileText::Empty("");
        throw;
    }
    EditorFileText loaded;
    if (!tooLarge) {
        loaded = EditorFileText::FromFileBytes(path, std::move(bytes));
        tooLarge = EditorCharacterCount(loaded.fileBytes(), loaded.encoding()) >
                   desktop::Editor::kMaxLength;
    }
    if (tooLarge) {
        // Part of a file in the editor would be cut off by the next Save.
        ClearEditor();
        // The current file keeps its name, but the cleared editor is bound to no file, so a Save
        // now asks for a name.
        boxes_.ShowMessage(MessageKind::Information,
                           path + " is too large for the editor (more than " +
                               std::to_string(desktop::Editor::kMaxLength) +
                               " characters). It was not loaded.",
                           MessageButtons::Ok);
        return;
    }
    // Nothing was changed in the editor before this point except on the too-large path. The
    // modified mark is cleared after the text is in, so a freshly loaded file brings no save
    // question.
    editor_.SetText(loaded.editorText(), loaded.encoding());
    editorFile_ = std::move(loaded);
    editor_.SetFocus();
    editor_.SetModified(false);
}

void Tmainform::ReloadEditor(const std::string& path) {
    if (session_.editorShown) {
        LoadViewedFile(path);
    } else {
        // The command may have changed the file under the hidden text (a new
        // name, or the same name with new content); the text is stale either way.
        ClearEditor();
    }
}

void Tmainform::ClearEditor() {
    editor_.Clear();
    editor_.SetModified(false);
    // Unbinds the text as well; otherwise the next Save would write the empty text over the file
    // loaded before.
    editorFile_ = EditorFileText::Empty("");
}

// The index must lie inside the list. It and the browse control move before anything can throw, so
// after an error they already name the new entry and ShowViewedEntryAfterError can start from
// them. ShowCurrentFile comes before ReloadEditor because it marks the coming text as fresh.
void Tmainform::ViewEntry(std::size_t index) {
    session_.viewedIndex = static_cast<int>(index);
    view_.SetEditScrollPosition(session_.viewedIndex);
    ShowCurrentFile(session_.selectedlist[index]);
    ReloadEditor(session_.selectedlist[index]);
}

void Tmainform::RemoveViewedEntry(UntitledPanels emptyPanels) {
    auto& list = session_.selectedlist;
    if (session_.viewedIndex < 0 || session_.viewedIndex >= static_cast<int>(list.size())) {
        session_.viewedIndex = 0;
    }
    // The list must hold an entry here: the correction above gives index 0, which is valid only
    // when the list is not empty.
    list.erase(list.begin() + session_.viewedIndex);
    view_.SetEditScrollMax(static_cast<int>(list.size()) - 1);
    openform_.RereadFileList();
    if (list.empty()) {
        ShowEmptyList(emptyPanels);
        return;
    }
    // The viewed file becomes the first entry, not the one before the removed one.
    if (static_cast<int>(list.size()) - 1 < session_.viewedIndex) session_.viewedIndex = 0;
    // With A, B, C and C removed, index 2 is past the new last index 1, so A is viewed; with B
    // removed, index 1 stays and now means C.
    ViewEntry(static_cast<std::size_t>(session_.viewedIndex));
}

void Tmainform::ShowEmptyList(UntitledPanels panels) {
    ClearEditor();
    session_.viewedIndex = 0;
    view_.SetEditScrollMax(static_cast<int>(session_.selectedlist.size()) - 1);
    view_.SetEditScrollPosition(0);
    // SizeAndFormat shows size 0 and NONENCODED in the panels; the other choice leaves both blank.
    if (panels == UntitledPanels::SizeAndFormat) {
        ShowCurrentFile(kUntitled);
    } else {
        ShowUntitledEmpty();
    }
    if (session_.editorShown) editor_.SetFocus();
}

// Brings index, browse control, status and editor back into agreement after a step that threw
// midway. It catches FileError itself, so handlers can call it outside Guarded without a second
// error box. Status and text have separate tries: a file whose format cannot be detected still
// gets its attempt at loading, and a failed load leaves an empty editor bound to no file.
void Tmainform::ShowViewedEntryAfterError() {
    auto& list = session_.selectedlist;
    const int count = static_cast<int>(list.size());
    if (session_.viewedIndex < 0 || session_.viewedIndex >= count) session_.viewedIndex = 0;
    view_.SetEditScrollMax(count - 1);
    view_.SetEditScrollPosition(session_.viewedIndex);
    if (count == 0) {
        try {
            ShowCurrentFile(kUntitled);
        } catch (const FileError&) {
        }
        ClearEditor();
        return;
    }
    // A copy, so the name stays valid through the steps below whatever happens to the list.
    const std::string entry = list[static_cast<std::size_t>(session_.viewedIndex)];
    try {
        ShowCurrentFile(entry);
    } catch (const FileError&) {
        // Keeps the current file equal to the viewed entry, whatever the failed step left in the
        // context.
        session_.context.currentFile = entry;
    }
    try {
        ReloadEditor(entry);
    } catch (const FileError&) {
        ClearEditor();
    }
}

// The first change after freshText_ was set only clears that mark; the next one enables Undo.
void Tmainform::RichEdit1Change() {
    if (!freshText_) view_.SetUndoEnabled(true);
    freshText_ = false;
}

void Tmainform::FillFontList() {
    std::vector<std::string> names = view_.ScreenFontNames();
    // Names that differ only in letter case keep the order in which the view gave them.
    std::stable_sort(names.begin(), names.end(), LessIgnoringCase);
    view_.SetFontNameItems(names);
    const desktop::EditorFont font = editor_.Font();
    view_.SetFontSizeText(std::to_string(font.pointSize));
    int selected = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The match is exact, letter case included. Without one the index stays -1; among equal
        // names the last wins.
        if (names[i] == font.name) selected = static_cast<int>(i);
    }
    view_.SetFontNameIndex(selected);
}

void Tmainform::editscrollClick() {
    auto& list = session_.selectedlist;
    // With fewer than two entries there is nothing to browse to, and the clamp below needs an
    // upper bound of at least 0.
    if (list.size() < 2) return;
    if (!Guarded([&] { AskSaveChanges(); })) {
        // Nothing was viewed anew; the arrows stay on the viewed entry.
        view_.SetEditScrollPosition(session_.viewedIndex);
        return;
    }
    // A position outside the list is pulled to its nearest end: with three entries, 5 becomes 2
    // and -1 becomes 0.
    const int i = std::clamp(view_.EditScrollPosition(), 0, static_cast<int>(list.size()) - 1);
    // The browse control has moved: the viewed index follows it even when the
    // file cannot be read, so the two never disagree.
    if (!Guarded([&] { ViewEntry(static_cast<std::size_t>(i)); })) ShowViewedEntryAfterError();
}

void Tmainform::filemnudeselectClick() {
    auto& list = session_.selectedlist;
    if (list.empty()) {
        boxes_.ShowMessage(MessageKind::Information, "No file currently selected.",
                           MessageButtons::Ok);
        return;
    }
    if (boxes_.ShowMessage(MessageKind::Warning,
                           "This action will deselect the currently viewed file. Is this what "
                           "you want to do?",
                           MessageButtons::OkCancel) != MessageAnswer::Ok) {
        return;
    }
    // The next file's text is about to replace the editor's.
    if (!Guarded([&] { AskSaveChanges(); })) return;
    // The removal may throw after the entry is gone, while the next file is being shown, so the
    // display is then rebuilt from the shortened list.
    if (!Guarded([&] { RemoveViewedEntry(UntitledPanels::SizeAndFormat); })) {
        ShowViewedEntryAfterError();
    }
}

// ---- editor file commands ----

void Tmainform::AskSaveChanges() {
    // The answer No returns normally, as a finished save does, so the caller goes on and may
    // replace the text. A failed save throws, and the caller's Guarded turns that into a stop.
    if (!editor_.Modified()) return;
    if (boxes_.ShowMessage(MessageKind::Confirmation,
                           "Save changes to " + session_.context.currentFile + "?",
                           MessageButtons::YesNo) == MessageAnswer::Yes) {
        SaveSteps();
    }
}

// An empty path means the text belongs to no file. Paths are compared as text, so another spelling
// of the same file does not match and leads to the Save As dialog.
bool Tmainform::EditorHoldsCurrentFile() const {
    return !editorFile_.path().empty() && editorFile_.path() == session_.context.currentFile;
}

void Tmainform::SaveSteps() {
    // Text that did not come from the current file (a load that failed, or
    // the text of another file) is never written over it: ask for a name.
    if (session_.context.currentFile == kUntitled || !EditorHoldsCurrentFile()) {
        SaveAsSteps();
        return;
    }
    WriteEditorText(session_.context.currentFile);
    // Reached only when the write did not throw, so a failed save keeps the text marked as
    // modified.
    editor_.SetModified(false);
}

void Tmainform::WriteEditorText(const std::string& path) {
    const std::string text = editor_.Text();
    // The bytes are built while editorFile_ still describes the loaded file, so a save under
    // another name also keeps that file's encoding and line breaks.
    std::string bytes = editorFile_.FileBytes(text);
    WriteFileAtomically(path, bytes);
    // Rebinding waits for the write: if that throws, editorFile_ still holds the old path and
    // bytes.
    editorFile_.Saved(path, text, std::move(bytes));
}

std::string Tmainform::DialogName(std::string chosen) const {
    const std::string name = FileNameOf(chosen);
    const std::size_t dot = name.rfind('.');
    // A dot counts only with something after it: "notes" and "notes." both get the default
    // extension, the second losing its own dot first, while ".profile" stays as it is.
    const bool hasExtension = dot != std::string::npos && dot + 1 < name.size();
    if (!hasExtension) {
        if (!chosen.empty() && chosen.back() == '.') chosen.pop_back();
        chosen += std::string(".") + desktop::kSaveDialogDefaultExtension;
    }
    return chosen;
}

// Only Yes lets the overwrite go on; No and Cancel both refuse. A path where nothing exists needs
// no question.
bool Tmainform::ConfirmOverwrite(const std::string& path) {
    if (!PathExists(path)) return true;
    return boxes_.ShowMessage(MessageKind::Confirmation, "OK to overwrite " + path,
                              MessageButtons::YesNoCancel) == MessageAnswer::Yes;
}

int Tmainform::IndexOf(const std::string& path) const {
    const auto& list = session_.selectedlist;
    const auto found = std::find(list.begin(), list.end(), path);
    // A path that is not in the list gives 0, the first entry, so the result cannot tell "missing"
    // from "first".
    return found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

// The index is searched for after the addition, since the entry's place in the list is not
// assumed. Neither the status panels nor the editor's text are touched; the callers see to those.
void Tmainform::ViewAddedFile(const std::string& path) {
    openform_.AddToSelection(path);
    session_.viewedIndex = IndexOf(path);
    view_.SetEditScrollMax(static_cast<int>(session_.selectedlist.size()) - 1);
    view_.SetEditScrollPosition(session_.viewedIndex);
}

void Tmainform::ShowUntitledEmpty() {
    session_.context.currentFile = kUntitled;
    view_.SetCaption(Caption(kUntitled));
    view_.SetStatusPanel(0, std::string("0") + kFilesSelectedSuffix);
    view_.SetStatusPanel(1, "");
    view_.SetStatusPanel(2, "");
}

// Used with RestoreTopmost around a dialog or a close. Both act only when the setting is on, so a
// window that is not meant to be topmost does not become so.
void Tmainform::DropTopmost() {
    if (IsOn(session_.settings.alwaysOnTop)) view_.SetTopmost(false);
}

void Tmainform::RestoreTopmost() {
    if (IsOn(session_.settings.alwaysOnTop)) view_.SetTopmost(true);
}

void Tmainform::FileNew() {
    if (!Guarded([&] { AskSaveChanges(); })) return;
    saveDialog_.SetTitle("Provide filename and path for new, empty file");
    const std::optional<std::string> chosen = saveDialog_.Execute();
    if (!chosen) return;
    const std::string name = DialogName(*chosen);
    if (!ConfirmOverwrite(name)) return;
    // The file must exist before it is listed and shown, because ShowCurrentFile detects the
    // format of the file on disk.
    if (!Guarded([&] { CreateEmptyFile(name); })) return;
    ViewAddedFile(name);
    const bool shown = Guarded([&] { ShowCurrentFile(name); });
    ClearEditor();
    // Binding lets the next Save write straight to the new file. When it could not be shown the
    // editor stays unbound, and Save asks for a name.
    if (shown) editorFile_ = EditorFileText::Empty(name);
}

void Tmainform::FileOpen() {
    if (!Guarded([&] { AskSaveChanges(); })) return;
    openform_.ShowModal();
    // The list is looked at only after the modal window has closed. Its first entry is then
    // viewed, whichever one was viewed before.
    const auto& list = session_.selectedlist;
    if (list.empty()) {
        ShowEmptyList(UntitledPanels::Blank);
        return;
    }
    view_.SetEditScrollMax(static_cast<int>(list.size()) - 1);
    if (!Guarded([&] { ViewEntry(0); })) ShowViewedEntryAfterError();
}

void Tmainform::FileSave() {
    Guarded([&] { SaveSteps(); });
}

void Tmainform::FileSaveAs() {
    Guarded([&] { SaveAsSteps(); });
}

// False means that no name was chosen or the overwrite was refused, with nothing written; a failed
// write throws instead.
bool Tmainform::SaveAsSteps() {
    saveDialog_.SetTitle("Save " + session_.context.currentFile + " as");
    DropTopmost();
    // The destructor runs on each return and on a throw, so the window gets its topmost state back
    // however the steps end.
    struct Restore {
        Tmainform* form;
        ~Restore() { form->RestoreTopmost(); }
    } restore{this};

    const std::optional<std::string> chosen = saveDialog_.Execute();
    if (!chosen) return false;
    const std::string name = DialogName(*chosen);
    if (!ConfirmOverwrite(name)) return false;
    // Writing comes first, so a failure leaves the list and the current file as they were.
    // ShowCurrentFile comes last because it reads the written file and may throw; by then the text
    // is saved and its modified mark cleared.
    WriteEditorText(name);
    ViewAddedFile(name);
    editor_.SetModified(false);
    ShowCurrentFile(name);
    return true;
}

void Tmainform::FilePrint() {
    DropTopmost();
    Guarded([&] {
        struct Restore {
            Tmainform* form;
            ~Restore() { form->RestoreTopmost(); }
        } restore{this};

        const int pageHeight = printer_.PageHeight();
        int y = kPrintTop;
        // A cancelled dialog leaves before BeginDoc, so no print job is started, and Restore still
        // runs.
        if (!printer_.ShowPrintDialog()) return;
        printer_.SetFont(editor_.Font());
        printer_.BeginDoc();
        // Byte-per-character text is turned into UTF-8 here, so measuring and drawing below work
        // on the same form of each line.
        const std::vector<std::string> lines =
            EditorTextLines(editor_.Text(), editor_.Encoding() == TextEncoding::Latin1);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == 0) {
                // One blank line's room above the first line of the job.
                printer_.TextOut(kPrintLeft, y, " ");
                y += printer_.TextHeight(" ");
            }
            const int h = printer_.TextHeight(lines[i]);
            printer_.TextOut(kPrintLeft, y, lines[i]);
            y += h;
            // Asks whether another line of the same height would still fit. With a page height of
            // 1000 and lines of 100, the first page has lines at 370 to 870; y is then 970, and
            // 1070 is past the page, so the next line starts at 270 on a new page.
            if (y + h > pageHeight) {
                y = kPrintTop;
                printer_.NewPage();
            }
        }
        printer_.EndDoc();
    });
}

void Tmainform::FileExit() {
    DropTopmost();
    // A close that the close query refused leaves the window as it was.
    if (!view_.Close()) RestoreTopmost();
}

// Unmodified text and the answer No both give true, since AskSaveChanges then returns without
// throwing.
bool Tmainform::FormCloseQuery() {
    // A failed save keeps the window open, and the user learns why.
    return Guarded([&] { AskSaveChanges(); });
}

// ---- edit, font and help commands ----

void Tmainform::EditUndo() {
    editor_.Undo();
}
void Tmainform::EditCut() {
    editor_.Cut();
}
void Tmainform::EditCopy() {
    editor_.Copy();
}
void Tmainform::EditPaste() {
    editor_.Paste();
}

void Tmainform::FontNameChange() {
    const std::optional<std::string> name = view_.SelectedFontName();
    // With no font name selected the editor keeps its font.
    if (name) editor_.SetFontName(*name);
}

void Tmainform::FontSizeChange() {
    const std::string text = view_.FontSizeText();
    // An emptied field is one being retyped, not a wrong number.
    if (text.empty()) return;
    const std::optional<int> size = ParseWholeNumber(text);
    if (!size) {
        ReportError("'" + text + "' is not a valid whole number.");
        return;
    }
    // Zero and negative numbers parse as whole numbers but are no usable size; they are ignored
    // without a message.
    if (*size > 0) editor_.SetFontSize(*size);
}

void Tmainform::HelpContents() {
    help_.Contents(helpFile_);
}
void Tmainform::HelpSearch() {
    help_.Search(helpFile_, "");
}
void Tmainform::HelpHowToUse() {
    help_.HowToUse();
}

// The selected list and the other fields of the context are left as they are. ShowStartState reads
// the current file and the viewed index set here, so this belongs before it.
void PrepareSessionForPlainStart(Session& session) {
    session.settings = SettingsRecord::Defaults();
    session.editorShown = true;
    session.context.chained = false;
    session.context.currentFile = kUntitled;
    session.context.password.clear();
    session.viewedIndex = 0;
}

}  // namespace tw
