#include "cli/batch_options.h"

#include "files/posix_file.h"

namespace tw::cli {

void AddRecursiveOption(OptionParser& parser, BatchOptions& options, const std::string& help) {
    parser.AddFlag("--recursive", help, [&options] { options.recursive = true; });
    parser.AddShortName("-r");
}

const char* const kVerboseFileCommandHelp =
    "also name what a folder's walk left out and each file's\n"
    "format, and end with a count on standard error";

void AddVerbosityOptions(OptionParser& parser, BatchOptions& options,
                         const std::string& verboseHelp) {
    parser.AddFlag("--quiet",
                   "name only the files that were not processed as asked,\n"
                   "and show no progress",
                   [&options] { options.verbosity = Verbosity::Quiet; });
    parser.AddShortName("-q");
    parser.AddFlag("--verbose", verboseHelp,
                   [&options] { options.verbosity = Verbosity::Verbose; });
    parser.AddShortName("-v");
}

void AddBenchmarkOptions(OptionParser& parser) {
    // Unlisted, with a name no one types by chance: bench/run_all.sh measures
    // the program against a copy that does not flush either.
    parser.AddUnlistedFlag("--benchmark-only-skip-syncs", [] { SkipSyncsForBenchmark(); });
}

}  // namespace tw::cli
