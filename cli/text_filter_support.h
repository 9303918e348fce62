#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/io.h"
#include "cli/password_options.h"
#include "desktop/message_box.h"
#include "session/session.h"
#include "text/password_request.h"

namespace tw::cli {

// The text filters read standard input as bytes: a NUL or a missing last
// line break is data like any other. Those that stream (encrypt-text, mac)
// read in blocks of this size, into a ring of this many: large enough that
// the threads taking the blocks in turn seldom wait for each other, small
// enough that the ring stays in the processor's last cache from the read
// through the work on it to the write.
inline constexpr std::size_t kStreamBlock = std::size_t{1} << 18;
inline constexpr std::size_t kStreamBlocks = 8;

// Blocks of a size (a multiple of 4096 bytes), each starting on a page: a
// read from a pipe copies into a page-aligned place at about twice the speed
// of one a few bytes off.
class InputBlocks {
  public:
    InputBlocks(std::size_t count, std::size_t size);
    ~InputBlocks();
    InputBlocks(const InputBlocks&) = delete;
    InputBlocks& operator=(const InputBlocks&) = delete;

    std::size_t count() const { return count_; }
    std::size_t size() const { return size_; }
    char* operator[](std::size_t k) { return data_ + k * size_; }

  private:
    char* data_;
    std::size_t count_;
    std::size_t size_;
};

// Reads up to size bytes; fewer only at the end of the input. A failed read
// throws FileError: a text cut short must not pass for the whole text.
std::size_t ReadInputBlock(Io& io, char* data, std::size_t size);

// Writes bytes to standard output that stay as they are, and are not freed,
// for the rest of the program (a whole input held to its end): into a pipe
// they go without a copy. False when the output failed.
bool WriteLasting(Io& io, std::string_view bytes);

// Whether everything written to standard output so far went out; flushes it
// first. When not, reports it and the command ends with kExitIoError.
bool OutputWritten(Io& io, std::string_view command);

// Told about the input as it arrives, for work that can begin before its end.
class InputWatcher {
  public:
    virtual ~InputWatcher() = default;
    // The input read so far, a little more each time.
    virtual void Arrived(std::string_view soFar) = 0;
    // The input is about to move, or the reading ends (with the input or a
    // failure): nothing may go on pointing into it.
    virtual void Moving() = 0;
};

// Finds the first occurrence of each of a few markers as the input arrives,
// in the stretch just read: what FindText over the whole input would give.
class FirstOccurrences : public InputWatcher {
  public:
    explicit FirstOccurrences(std::span<const std::string_view> markers);

    void Arrived(std::string_view soFar) override;
    void Moving() override {}

    // For each marker, its offset, or npos.
    std::span<const std::size_t> first() const { return first_; }

  private:
    std::span<const std::string_view> markers_;
    std::vector<std::size_t> first_;
    std::size_t longest_ = 0;
    std::size_t scanned_ = 0;  // every place before it has been looked at
};

// The whole of standard input, held once.
class InputText {
  public:
    InputText() = default;
    InputText(InputText&& other) noexcept;
    InputText& operator=(InputText&&) = delete;
    ~InputText();

    char* data() { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

  private:
    friend InputText ReadAllInput(Io& io, InputWatcher* watcher);
    void Grow();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Reads into one mapping that grows as the input comes: the system moves its
// pages rather than copying them, so a long input is never held twice, and
// it asks for large pages, which a long input fills at a fraction of the
// cost of faulting in small ones.
InputText ReadAllInput(Io& io, InputWatcher* watcher = nullptr);

// The options of the MAC filters: the password options without a key file.
void DeclareMacOptions(OptionParser& parser, PasswordOptions& password);

// The start the MAC filters share: their arguments are the password options
// only (a key file plays no part in a MAC), then the session. Returns the exit
// status when the command ends here, having reported why.
std::optional<int> StartMacCommand(const std::vector<std::string>& args, Io& io,
                                   std::string_view command, PasswordOptions& password,
                                   Session& session);

// Builds the key schedule for a ciphertext block from the context's password;
// when the context uses a key file, its key is imported first and the password
// masks it. Returns false when the key file was refused (a box said why).
// body is the block's body (decryption), whose last characters are the index
// sequence of a key-file block; encryption passes nothing.
bool BuildTextKey(Session& session, desktop::MessageBoxes& boxes, std::string_view body = {});

// The password dialog as the MAC routines see it, answered from the password
// options: the password file or descriptor, else the terminal. It is asked
// only when the routine shows it, so a text with nothing to check asks
// nothing. When no password can be had, refusal says why and the context's
// password stays as it was; the command then reports it and writes nothing.
class OptionPasswordRequest : public PasswordRequest {
  public:
    OptionPasswordRequest(const PasswordOptions& options, bool confirm, Io& io,
                          ProcessingContext& context)
        : options_(options), confirm_(confirm), io_(io), context_(context) {}

    void ShowModal() override;

    const std::optional<std::string>& refusal() const { return refusal_; }

  private:
    const PasswordOptions& options_;
    bool confirm_;
    Io& io_;
    ProcessingContext& context_;
    std::optional<std::string> refusal_;
};

}  // namespace tw::cli
