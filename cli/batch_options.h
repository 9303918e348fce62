#pragma once

#include <string>

#include "cli/option_parser.h"

namespace tw::cli {

// How much a file command says as it goes.
enum class Verbosity {
    Quiet,    // only the files that were not processed as asked; no progress
    Normal,   // a line for every file, and progress on a terminal
    Verbose,  // also what the walk left out, each file's format, and a count
};

// The options every command over files shares.
struct BatchOptions {
    bool recursive = false;
    Verbosity verbosity = Verbosity::Normal;
};

// -r, --recursive, with the command's own word on what a walk leaves out.
void AddRecursiveOption(OptionParser& parser, BatchOptions& options, const std::string& help);
// -q, --quiet and -v, --verbose, with the command's word on what --verbose
// adds; of the two, the last one given wins.
void AddVerbosityOptions(OptionParser& parser, BatchOptions& options,
                         const std::string& verboseHelp);

// --benchmark-only-skip-syncs, unlisted: the run leaves out its flushes to
// the disk, so that a benchmark can set it beside a copy that does not flush.
// Never for real work: what it writes does not survive a power cut.
void AddBenchmarkOptions(OptionParser& parser);

// What --verbose adds for encrypt and decrypt.
extern const char* const kVerboseFileCommandHelp;

}  // namespace tw::cli
