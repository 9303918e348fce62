/*
 * Turns the course of a batch into output lines, a progress display and an exit status. Begin sets
 * the totals, Take sorts the listed paths, StartFile and EndFile frame the work on a file, and
 * Done or PassedOver records how it ended; Finish or IoFailure closes the batch. Both counters
 * feed the closing count, but passedOver_ alone decides the status Finish returns.
 */
#include "cli/batch_report.h"

#include <sys/stat.h>

#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/printable.h"

namespace tw::cli {

namespace {

// The size only feeds the progress display, so a failed lookup is no error here and counts as 0.
std::int64_t SizeOrZero(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return info.st_size;
}

std::string Files(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

BatchReport::BatchReport(Io& io, std::string_view command, Verbosity verbosity)
    : io_(io),
      command_(command),
      verbosity_(verbosity),
      progress_(io, verbosity != Verbosity::Quiet) {}

void BatchReport::Begin(const std::vector<ListedPath>& paths,
                        const std::vector<std::int64_t>& sizes) {
    // A list of another length than paths, such as the empty default, is ignored and the files are
    // looked up one by one.
    const bool known = sizes.size() == paths.size();
    std::size_t files = 0;
    std::int64_t bytes = 0;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (paths[k].kind != ListedPath::Kind::File) continue;
        ++files;
        bytes += known ? sizes[k] : SizeOrZero(paths[k].path);
    }
    progress_.StartBatch(files, bytes);
}

bool BatchReport::Take(const ListedPath& path) {
    switch (path.kind) {
        case ListedPath::Kind::File:
            return true;
        case ListedPath::Kind::LeftOut:
            // Not counted, so what a walk leaves out does not change the exit status; a folder
            // that failed does, through PassedOver.
            if (verbosity_ == Verbosity::Verbose) Line(path.path + ": left out, " + path.why);
            return false;
        case ListedPath::Kind::Failed:
            PassedOver(path.path, "skipped, " + path.why);
            return false;
    }
    return false;
}

void BatchReport::StartFile(const std::string& path, std::int64_t bytes) {
    progress_.StartFile(path, bytes < 0 ? SizeOrZero(path) : bytes);
}

void BatchReport::EndFile() {
    progress_.EndFile();
}

void BatchReport::Done(const std::string& path, const std::string& what) {
    ++done_;
    if (verbosity_ != Verbosity::Quiet) Line(path + ": " + what);
}

void BatchReport::PassedOver(const std::string& path, const std::string& why) {
    ++passedOver_;
    Line(path + ": " + why);
}

void BatchReport::Message(const std::string& text) {
    progress_.Clear();
    // Standard output goes out first, so that the lines keep their order where both streams end in
    // the same place.
    io_.out.flush();
    io_.err << Printable(text) << "\n";
    io_.err.flush();
}

int BatchReport::Finish(const std::string& done) {
    progress_.Clear();
    io_.out.flush();
    if (verbosity_ == Verbosity::Verbose) {
        io_.err << kProgramName << " " << command_ << ": " << Files(done_) << " " << done;
        if (passedOver_ > 0) io_.err << ", " << passedOver_ << " passed over";
        io_.err << "\n";
        io_.err.flush();
    }
    return passedOver_ > 0 ? kExitSkipped : kExitOk;
}

// No count is printed on this way out, even under --verbose, and files passed over earlier do not
// affect the status.
int BatchReport::IoFailure(const std::string& message) {
    progress_.Clear();
    io_.out.flush();
    return ReportIoError(io_, command_, message);
}

void BatchReport::Line(const std::string& text) {
    progress_.Clear();
    io_.out << Printable(text) << "\n";
    io_.out.flush();
}

}  // namespace tw::cli
