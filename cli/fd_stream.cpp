/*
 * Connects C++ streams to file descriptors through two stream buffers. Input is served from a
 * buffer first and then read straight into the caller's memory. Output gathers small pieces and
 * sends large ones directly, always after the bytes gathered before them, so the order is kept.
 * The get and put pointers inherited from std::streambuf are the only record of what is buffered,
 * so each path that empties or fills a buffer must move them.
 */
#include "cli/fd_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ios>

namespace tw::cli {

namespace {

// Large enough that small pieces cost few system calls, small enough to stay
// in the processor's cache with the blocks the filters move.
constexpr std::size_t kBufferSize = std::size_t{1} << 16;
// A piece this large is written where it stands rather than gathered.
constexpr std::size_t kDirectPiece = std::size_t{1} << 14;

}  // namespace

FdInputBuffer::FdInputBuffer(int fd)
    : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)), size_(kBufferSize) {
    // The get area starts empty, so the first character asked for leads to underflow and a read.
    setg(buffer_.get(), buffer_.get(), buffer_.get());
}

std::size_t FdInputBuffer::ReadSome(char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw std::ios_base::failure("standard input could not be read");
    }
}

FdInputBuffer::int_type FdInputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::size_t n = ReadSome(buffer_.get(), size_);
    setg(buffer_.get(), buffer_.get(), buffer_.get() + n);
    // The conversion keeps a byte of 255 apart from the end of input, which is negative.
    return n == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize FdInputBuffer::xsgetn(char* data, std::streamsize size) {
    auto wanted = static_cast<std::size_t>(size);
    std::size_t got = 0;
    // What is buffered first, then straight into the caller's memory.
    const auto buffered = static_cast<std::size_t>(egptr() - gptr());
    if (buffered > 0) {
        // With 100 bytes buffered and 65536 wanted, 100 are copied here and the loop below reads
        // the other 65436.
        got = std::min(buffered, wanted);
        traits_type::copy(data, gptr(), got);
        gbump(static_cast<int>(got));
    }
    // A pipe may give less than asked, so reading goes on until the request is met; a short count
    // therefore means the end of the input.
    while (got < wanted) {
        const std::size_t n = ReadSome(data + got, wanted - got);
        if (n == 0) break;
        got += n;
    }
    return static_cast<std::streamsize>(got);
}

namespace {

// A descriptor whose status cannot be had counts as no pipe, which merely leads to ordinary
// writes.
bool IsPipe(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace

FdOutputBuffer::FdOutputBuffer(int fd)
    : fd_(fd), unbuffered_(::isatty(fd) == 1), pipe_(IsPipe(fd)) {
    if (!unbuffered_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
        size_ = kBufferSize;
    }
    // On a terminal both pointers are null and the put area has no room, so each single character
    // goes to overflow.
    setp(buffer_.get(), buffer_.get() + size_);
}

FdOutputBuffer::~FdOutputBuffer() {
    // A failure cannot be reported from here; a caller that must know of one flushes first,
    // through sync.
    Drain();
}

bool FdOutputBuffer::WriteAll(const char* data, std::size_t size) {
    return WriteAll(data, size, nullptr, 0);
}

bool FdOutputBuffer::WriteAll(const char* first, std::size_t firstSize, const char* second,
                              std::size_t secondSize) {
    // The structure has no const pointer, but writev only reads the bytes.
    iovec pieces[2] = {{const_cast<char*>(first), firstSize},
                       {const_cast<char*>(second), secondSize}};
    iovec* next = pieces;
    iovec* const end = pieces + 2;
    for (;;) {
        while (next != end && next->iov_len == 0) ++next;
        if (next == end) return true;
        const ssize_t n = ::writev(fd_, next, static_cast<int>(end - next));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        auto written = static_cast<std::size_t>(n);
        // Steps over the pieces written whole. With pieces of 10 and 20 bytes and 15 written, the
        // first is passed, 5 remain in written, and the second goes on from its byte 5 with 15
        // left.
        for (; next != end && written >= next->iov_len; ++next) written -= next->iov_len;
        if (next != end) {
            next->iov_base = static_cast<char*>(next->iov_base) + written;
            next->iov_len -= written;
        }
    }
}

bool FdOutputBuffer::Drain() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    // Emptied before the write, so bytes that the descriptor refuses are not sent again by a later
    // call or the destructor. The bytes themselves stay in the buffer for WriteAll to read.
    setp(buffer_.get(), buffer_.get() + size_);
    return WriteAll(buffer_.get(), pending);
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    // Without a character this is only a request to make room; success must be told by some value
    // other than end of file.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (unbuffered_) return WriteAll(&ch, 1) ? c : traits_type::eof();
    *pptr() = ch;
    pbump(1);
    return c;
}

std::streamsize FdOutputBuffer::xsputn(const char* data, std::streamsize size) {
    const auto n = static_cast<std::size_t>(size);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (n < kDirectPiece && n <= room) {
        traits_type::copy(pptr(), data, n);
        pbump(static_cast<int>(n));
        return size;
    }
    if (n < kDirectPiece && !unbuffered_) {
        // Once drained, the buffer surely has room, as a piece below 16384 bytes fits into 65536.
        if (!Drain()) return 0;
        traits_type::copy(pptr(), data, n);
        pbump(static_cast<int>(n));
        return size;
    }
    // A large piece goes out as it is, in one call with what was gathered
    // before it: copying it into the buffer first would cost more than the
    // call it saves.
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_.get(), buffer_.get() + size_);
    return WriteAll(buffer_.get(), pending, data, n) ? size : 0;
}

bool FdOutputBuffer::PutLasting(const char* data, std::size_t size) {
    // What was gathered earlier must reach the descriptor before these bytes.
    if (!Drain()) return false;
    while (pipe_ && size > 0) {
        iovec piece{const_cast<char*>(data), size};
        const ssize_t n = ::vmsplice(fd_, &piece, 1, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Refused (not a pipe after all, or no room for references):
            // the rest goes by copy.
            break;
        }
        // The pipe may take only part of the piece, so the loop offers the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    // Carries whatever was not passed by reference: all of it when this is no pipe, nothing when
    // the loop finished.
    return WriteAll(data, size);
}

int FdOutputBuffer::sync() {
    return Drain() ? 0 : -1;
}

}  // namespace tw::cli
