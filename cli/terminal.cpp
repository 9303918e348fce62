/*
 * Talks to the user through /dev/tty, opened afresh for each question and closed after it.
 * ReadSecret and ReadLine both go through Ask, which reads byte by byte up to a newline; for a
 * secret an EchoOff object lives as long as the reading. Its saved settings are statics shared
 * with the signal handler, so only one EchoOff may exist at a time.
 */
#include "cli/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <optional>

namespace tw::cli {

namespace {

// A signal arriving while echo is off must not leave the user's terminal
// silent, so the handler needs the saved settings; signal handlers can reach
// nothing but statics.
volatile sig_atomic_t gRestoreFd = -1;
// Valid only while gRestoreFd is 0 or more; the handler tests that first.
struct termios gSavedTermios {};

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Restores the terminal, then raises the signal again under its default action, so that the
// program still ends by that signal.
extern "C" void RestoreEchoAndReraise(int signal) {
    if (gRestoreFd >= 0) tcsetattr(gRestoreFd, TCSANOW, &gSavedTermios);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class EchoOff {
  public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &gSavedTermios) != 0) return;
        struct termios quiet = gSavedTermios;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        // The newline is still echoed, so later output starts on a fresh line although the typed
        // characters stay hidden.
        quiet.c_lflag |= ECHONL;
        struct sigaction action {};
        action.sa_handler = RestoreEchoAndReraise;
        sigemptyset(&action.sa_mask);
        for (std::size_t k = 0; k < std::size(kRestoreSignals); ++k) {
            sigaction(kRestoreSignals[k], &action, &previous_[k]);
        }
        // Set after the settings are saved and before echo goes off: a signal at any moment of
        // silence finds what it must restore. The destructor goes the other way, echo first.
        gRestoreFd = fd_;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (gRestoreFd < 0) return;
        if (active_) tcsetattr(fd_, TCSAFLUSH, &gSavedTermios);
        gRestoreFd = -1;
        for (std::size_t k = 0; k < std::size(kRestoreSignals); ++k) {
            sigaction(kRestoreSignals[k], &previous_[k], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int fd_;
    bool active_ = false;
    struct sigaction previous_[std::size(kRestoreSignals)]{};
};

int OpenTty() {
    int fd;
    do {
        fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && !isatty(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool ControllingTerminal::Available() {
    const int fd = OpenTty();
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<SecretString> ControllingTerminal::ReadSecret(const std::string& prompt) {
    return Ask(prompt, /*echo=*/false);
}

std::optional<std::string> ControllingTerminal::ReadLine(const std::string& prompt) {
    auto line = Ask(prompt, /*echo=*/true);
    if (!line) return std::nullopt;
    return std::string(line->view());
}

std::optional<SecretString> ControllingTerminal::Ask(const std::string& prompt, bool echo) {
    const int fd = OpenTty();
    if (fd < 0) return std::nullopt;

    WriteAll(fd, prompt);
    SecretString line;
    bool complete = false;
    {
        // Ends with the inner block, so echo is restored while fd is still open.
        std::optional<EchoOff> quiet;
        if (!echo) quiet.emplace(fd);
        char c;
        for (;;) {
            const ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (c == '\n') {
                complete = true;
                break;
            }
            line.push_back(c);
        }
        WipeSecret(&c, sizeof c);
    }
    if (!complete) WriteAll(fd, "\n");
    ::close(fd);
    // Input that ends after some characters still counts as a line; only an end with nothing typed
    // gives nullopt. An empty line ended by a newline is a valid, empty answer.
    if (!complete && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace tw::cli
