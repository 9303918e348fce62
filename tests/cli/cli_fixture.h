#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/application.h"
#include "cli/io.h"
#include "cli/terminal.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw::cli::test {

// Parameter rows are known by their names: in test names, and in failure
// messages. This is the unnamed namespace each test file keeps its rows in,
// which is where the printer must stand for gtest to find it.
namespace {

template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// INSTANTIATE_TEST_SUITE_P's name generator for such rows.
using ::tw::test::RowName;

}  // namespace

// A terminal that answers prompts from a script and records what was asked.
class FakeTerminal : public Terminal {
  public:
    bool available = true;
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> prompts;
    std::vector<bool> echoed;  // for each prompt, whether the answer was shown as typed

    bool Available() override { return available; }
    std::optional<SecretString> ReadSecret(const std::string& prompt) override {
        auto answer = Answer(prompt, false);
        if (!answer) return std::nullopt;
        return SecretString(*answer);
    }
    std::optional<std::string> ReadLine(const std::string& prompt) override {
        return Answer(prompt, true);
    }

  private:
    std::optional<std::string> Answer(const std::string& prompt, bool echo) {
        prompts.push_back(prompt);
        echoed.push_back(echo);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tarnwheel-cli in-process over files in a fresh directory, with a
// settings file of the test's own (absent unless the test writes it).
class CliTest : public ::testing::Test {
  protected:
    CliRun Run(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        Io io{in, out, err, terminal, settingsPath};
        io.errIsTerminal = errIsTerminal;
        io.errColumns = [this] { return errColumns; };
        if (steadyMs) io.steadyMs = steadyMs;
        CliRun run;
        run.status = RunApplication(args, io);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // A password file holding bytes; returns its path.
    std::string PasswordFile(const std::string& bytes, const std::string& name = "password") {
        return keys.Write(name, bytes);
    }

    void WriteSettings(const std::string& bytes) { tw::test::WriteAll(settingsPath, bytes); }

    tw::test::TempDir dir;   // the files the commands work on
    tw::test::TempDir keys;  // password and key files, kept apart from them
    FakeTerminal terminal;
    std::string settingsPath = keys.File("tarnwhl2.ini");
    // Standard error as a terminal of that width, and the clock the progress
    // line reads (the real one when empty).
    bool errIsTerminal = false;
    int errColumns = 80;
    std::function<std::int64_t()> steadyMs;
};

}  // namespace tw::cli::test
