// The file selection window with a folder of many files, as a new user meets
// it: "Add All" of every file and "Remove All" again, each timed until the
// window has repainted, and whether the status panel's count still fits.
//
//   TW_BENCH_FILES  how many files (default 10000, 4 KiB each)
//   TW_BENCH_DIR    where their folder is made (default /tmp)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "desktop/message_box.h"
#include "gui/file_selection_widget.h"
#include "processing/directory_listing.h"
#include "processing/file_selection_window.h"

namespace {

int BenchFiles() {
    const char* env = std::getenv("TW_BENCH_FILES");
    return env && *env ? std::atoi(env) : 10000;
}

std::string BenchFolder() {
    const char* env = std::getenv("TW_BENCH_DIR");
    return std::string(env && *env ? env : "/tmp") + "/tarnwheel-window-bench";
}

// Makes the folder once; later runs reuse it.
void MakeFolder(const std::string& folder, int files) {
    ::mkdir(folder.c_str(), 0700);
    const std::string block(4096, 'x');
    for (int k = 0; k < files; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/file%05d.txt", k);
        const std::string path = folder + name;
        if (::access(path.c_str(), F_OK) == 0) continue;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0 || ::write(fd, block.data(), block.size()) != 4096) std::abort();
        ::close(fd);
    }
}

class PrintedMessages : public tw::desktop::MessageBoxes {
  public:
    tw::desktop::MessageAnswer ShowMessage(tw::desktop::MessageKind, const std::string& text,
                                           tw::desktop::MessageButtons) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return tw::desktop::MessageAnswer::Ok;
    }
};

struct Window {
    tw::Session session;
    PrintedMessages messages;
    tw::gui::FileSelectionWidget widget;
    tw::Topenform form{session, widget, messages, [] { return std::vector<std::string>{"/"}; }};

    Window() {
        widget.Attach(form);
        form.FormActivate();
        widget.show();
        Repaint();
    }
    void Repaint() {
        widget.repaint();
        QApplication::processEvents();
    }
    // Whether status panel 1 shows its whole text.
    bool CountFits() {
        auto* panel = widget.findChild<QLabel*>("openstatuspanel1");
        return QFontMetrics(panel->font()).horizontalAdvance(panel->text()) <=
               panel->contentsRect().width();
    }
};

Window& TheWindow() {
    static Window* window = [] {
        const std::string folder = BenchFolder();
        MakeFolder(folder, BenchFiles());
        tw::ChangeCurrentDirectory(folder);
        return new Window;
    }();
    return *window;
}

void BM_AddAll(benchmark::State& state) {
    Window& w = TheWindow();
    for (auto _ : state) {
        w.form.Button3Click();
        w.Repaint();
        state.PauseTiming();
        state.counters["entries"] = static_cast<double>(w.session.selectedlist.size());
        state.counters["countFits"] = w.CountFits() ? 1 : 0;
        w.form.spopupclearlistClick();
        w.Repaint();
        state.ResumeTiming();
    }
}

void BM_RemoveAll(benchmark::State& state) {
    Window& w = TheWindow();
    for (auto _ : state) {
        state.PauseTiming();
        w.form.Button3Click();
        w.Repaint();
        state.ResumeTiming();
        w.form.spopupclearlistClick();
        w.Repaint();
    }
}

// Part of Add All: the encrypted count, which examines every entry.
void BM_EncryptedCount(benchmark::State& state) {
    Window& w = TheWindow();
    w.form.Button3Click();
    for (auto _ : state) w.form.ShowEncryptedCount();
    w.form.spopupclearlistClick();
}

}  // namespace

BENCHMARK(BM_EncryptedCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemoveAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
