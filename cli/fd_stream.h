#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace tw::cli {

// Standard input and output as the program's streams see them: straight
// reads and writes of the file descriptors. The text filters move their
// blocks through them without a copy into a buffer of the C library's
// standard streams; small reads and writes (help texts, reports) are
// gathered into a buffer of this one's own; on a terminal, where someone
// reads along, everything goes out at once.

class FdInputBuffer : public std::streambuf {
  public:
    explicit FdInputBuffer(int fd);

  protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* data, std::streamsize size) override;

  private:
    // One read, retried when a signal cuts it short; 0 at the end. A failed
    // read throws, which the stream turns into its bad state: unlike the end
    // of the input, it must not pass for a complete text.
    std::size_t ReadSome(char* data, std::size_t size);

    int fd_;
    // Left as it comes: a command that never reads its input never touches
    // these pages.
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
};

class FdOutputBuffer : public std::streambuf {
  public:
    explicit FdOutputBuffer(int fd);
    ~FdOutputBuffer() override;

    // Writes bytes that stay as they are for the rest of the program (and
    // are not freed before its end): into a pipe they go by reference, the
    // pipe holding on to their pages until the reader has taken them,
    // instead of by copy. False when the descriptor refused them.
    bool PutLasting(const char* data, std::size_t size);

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

  private:
    // Writes all of it, retrying short writes; false when the descriptor
    // refused it.
    bool WriteAll(const char* data, std::size_t size);
    // The same for two pieces, one after the other, in as few calls as they
    // allow; either may be empty.
    bool WriteAll(const char* first, std::size_t firstSize, const char* second,
                  std::size_t secondSize);
    bool Drain();

    int fd_;
    bool unbuffered_;
    bool pipe_;
    // As the input's: untouched until something is written.
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

}  // namespace tw::cli
