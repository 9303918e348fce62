/*
 * Builds the main window presenter over fakes and plays the user by preparing a fake's state
 * first, then calling the form's own handler.
 */
#include "tests/support/main_form_harness.h"

namespace tw::test {

MainFormHarness::MainFormHarness()
    : form(session, {view, editor, boxes, saveDialog, printer, help, clipboard}, openform,
           passwordbox, "/opt/tarnwheel/Tarnwhel.hlp") {
    PrepareSessionForPlainStart(session);
    editor.onChange = [this] { form.RichEdit1Change(); };
    view.onClose = [this] { return form.FormCloseQuery(); };
    // Comes last, so the session is prepared and both callbacks are in place by then.
    form.ShowStartState();
}

void MainFormHarness::Open(std::vector<std::string> paths) {
    openform.listsToChoose.push_back(std::move(paths));
    form.FileOpen();
}

void MainFormHarness::Browse(int step) {
    // The view moves first, because the form's handler is given no step.
    view.ClickScroll(step);
    form.editscrollClick();
}

std::vector<std::string> MainFormHarness::MakeFiles(
    const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) paths.push_back(dir.Write(name, bytes));
    return paths;
}

}  // namespace tw::test
