/*
 * Turns a journal entry into bytes and back, and hashes pages. An entry is one header record
 * followed by window records, each framed by a magic number, a type, a length and a checksum.
 * Writing goes through Writer into a single string, with AppendRecord adding the frame. Reading
 * goes the other way: NextRecord checks and strips a frame, then ParseHeader or ParseWindow
 * decodes the payload through Reader. A bad header loses the whole entry, while a bad window
 * record only ends the list of windows, so a half-written tail leaves what came before it usable.
 */
#include "cipher/journal_entry.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "cipher/byte_transform_avx2.h"
#include "cipher/page_hash_avx2.h"

namespace tw {

namespace {

constexpr std::uint32_t kMagic = 0x314A5754;  // "TWJ1" read as little-endian
// The type values are stored in the records, so changing one makes existing entries unreadable.
constexpr std::uint8_t kHeaderRecord = 1;
constexpr std::uint8_t kWindowRecord = 2;
// magic, type, payload length; the checksum follows the payload.
constexpr std::size_t kRecordLead = 4 + 1 + 4;
constexpr std::size_t kRecordTail = 8;

// Bounds a damaged or hostile entry cannot get past.
constexpr std::size_t kMaxPath = 1 << 16;
// The limits on texts are checked only when reading: a longer text would still be written, but its
// entry would then be refused.
constexpr std::size_t kMaxShortText = 1024;
constexpr std::size_t kMaxWindowPages = 1 << 16;
// Reading stops at this many windows and ignores the records behind them.
constexpr std::size_t kMaxWindows = 1 << 12;
// Far beyond any file, and far enough from the end of the offsets that page
// arithmetic past it cannot overflow.
constexpr std::int64_t kMaxLength = std::int64_t{1} << 56;

// Appends to a string the caller owns, so that a whole entry is made in one
// buffer sized once, with no copies of its records on the way.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    // Low byte first whatever the machine's own byte order: 0x01020304 becomes 04 03 02 01.
    void U32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k) U8(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void U64(std::uint64_t v) {
        for (int k = 0; k < 8; ++k) U8(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    // Keeps the bit pattern, so negative numbers such as times before 1970 come back unchanged.
    void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Text(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }

  private:
    std::string& out_;
};

// The mirror of Writer, taking values off the front of a view it does not own. A false result can
// leave part of a value consumed (Text has already taken its length), so the caller must give up
// at the first one.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool U8(std::uint8_t& v) {
        if (bytes_.size() < 1) return false;
        v = static_cast<std::uint8_t>(bytes_[0]);
        bytes_.remove_prefix(1);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (bytes_.size() < 4) return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            // The step through an unsigned byte matters where char is signed: 0x80 would otherwise
            // be sign-extended and set all the higher bits.
            v |= static_cast<std::uint32_t>(
                     static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(k)]))
                 << (8 * k);
        }
        bytes_.remove_prefix(4);
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (bytes_.size() < 8) return false;
        v = 0;
        for (int k = 0; k < 8; ++k) {
            v |= static_cast<std::uint64_t>(
                     static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(k)]))
                 << (8 * k);
        }
        bytes_.remove_prefix(8);
        return true;
    }
    bool I64(std::int64_t& v) {
        std::uint64_t u;
        if (!U64(u)) return false;
        v = static_cast<std::int64_t>(u);
        return true;
    }
    bool Bool(bool& v) {
        std::uint8_t u;
        if (!U8(u) || u > 1) return false;
        v = u == 1;
        return true;
    }
    bool Text(std::string& s, std::size_t max) {
        std::uint32_t n;
        // The length is checked against the limit and the bytes left before anything is allocated
        // for it.
        if (!U32(n) || n > max || n > bytes_.size()) return false;
        s.assign(bytes_.substr(0, n));
        bytes_.remove_prefix(n);
        return true;
    }
    bool empty() const { return bytes_.empty(); }

  private:
    std::string_view bytes_;
};

std::uint64_t Checksum(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

// Appends one record to out: its lead, the payload that payload(writer)
// writes, and the checksum of both.
template <typename Payload>
void AppendRecord(std::string& out, std::uint8_t type, Payload payload) {
    // An offset rather than a pointer, because out may already hold records and may move in memory
    // as the payload grows it.
    const std::size_t start = out.size();
    Writer w(out);
    w.U32(kMagic);
    w.U8(type);
    w.U32(0);  // the payload's length, filled in below
    payload(w);
    const auto length = static_cast<std::uint32_t>(out.size() - start - kRecordLead);
    for (std::size_t k = 0; k < 4; ++k) {
        // The length sits behind the 4 bytes of magic and the one of type. It has to be filled in
        // before the checksum is taken, which covers it.
        out[start + 5 + k] = static_cast<char>(length >> (8 * k));
    }
    w.U64(Checksum(std::string_view(out).substr(start)));
}

// Must follow the layout AppendWindow writes: start, page count, then two 8-byte hashes per page.
// Two pages take 9 + 8 + 4 + 32 + 8 = 61 bytes. It only sizes buffers, so a wrong result would
// cost a reallocation, not a wrong record.
std::size_t WindowRecordSize(const JournalWindow& window) {
    return kRecordLead + 8 + 4 + 16 * window.pages.size() + kRecordTail;
}

// Takes one whole, undamaged record off the front of bytes.
bool NextRecord(std::string_view& bytes, std::uint8_t& type, std::string_view& payload) {
    // With this much present the reads of the lead cannot fail, and the subtraction in the length
    // check below cannot wrap around.
    if (bytes.size() < kRecordLead + kRecordTail) return false;
    Reader lead(bytes.substr(0, kRecordLead));
    std::uint32_t magic = 0, length = 0;
    lead.U32(magic);
    lead.U8(type);
    lead.U32(length);
    if (magic != kMagic || length > bytes.size() - kRecordLead - kRecordTail) return false;
    const std::string_view record = bytes.substr(0, kRecordLead + length);
    Reader tail(bytes.substr(kRecordLead + length, kRecordTail));
    std::uint64_t stored = 0;
    tail.U64(stored);
    if (stored != Checksum(record)) return false;
    payload = record.substr(kRecordLead);
    // Only a good record is taken off; on failure bytes stays as it was, though type may have been
    // overwritten. The payload is a view into the caller's buffer, valid only as long as that is.
    bytes.remove_prefix(kRecordLead + length + kRecordTail);
    return true;
}

void WriteHashes(Writer& w, const PageHashes& h) {
    w.U64(h.before);
    w.U64(h.after);
}

bool ReadHashes(Reader& r, PageHashes& h) {
    return r.U64(h.before) && r.U64(h.after);
}

// The last page of a run may be short, so the end is cut at runEnd: three pages from 0 in a run of
// two and a half pages end at two and a half.
std::int64_t PagesEnd(std::int64_t start, std::size_t pages, std::int64_t runEnd) {
    const std::int64_t end =
        start + static_cast<std::int64_t>(pages) * static_cast<std::int64_t>(kJournalPageSize);
    return std::min(end, runEnd);
}

// Reads the fields in exactly the order AppendHeader writes them, since nothing in the bytes tells
// them apart. On false, e may be partly filled. An accepted header has 0 <= checkpoint <= runEnd
// <= dataLength <= kMaxLength.
bool ParseHeader(std::string_view payload, JournalEntry& e) {
    Reader r(payload);
    std::uint8_t phase = 0;
    const bool read =
        r.U64(e.identity.device) && r.U64(e.identity.inode) && r.I64(e.identity.size) &&
        r.I64(e.identity.mtimeSeconds) && r.I64(e.identity.mtimeNanoseconds) &&
        r.I64(e.identity.birthSeconds) && r.I64(e.identity.birthNanoseconds) &&
        r.Text(e.path, kMaxPath) && r.Bool(e.encrypt) && r.Bool(e.textMember) &&
        r.Bool(e.chained) && r.Bool(e.keyFile) && r.Text(e.indexSequence, kMaxShortText) &&
        r.Text(e.checkString, kMaxShortText) && r.Bool(e.scrambleNames) &&
        r.Text(e.trailer, kMaxShortText) && r.I64(e.dataLength) && r.Bool(e.rollingBack) &&
        r.I64(e.runEnd) && r.U8(phase) && r.I64(e.checkpoint) && r.Text(e.keyCheck, kMaxShortText);
    // Bytes left over mean a different layout, so they count as damage too.
    if (!read || !r.empty()) return false;
    // Checked before the cast, so that e.phase holds only phases known here.
    if (phase != static_cast<std::uint8_t>(JournalPhase::Data) &&
        phase != static_cast<std::uint8_t>(JournalPhase::Done)) {
        return false;
    }
    e.phase = static_cast<JournalPhase>(phase);
    // The numbers must describe a run over this file's data.
    if (e.path.empty() || e.identity.size < 0 || e.dataLength < 0 || e.runEnd < 0 ||
        e.dataLength > kMaxLength || e.identity.size > kMaxLength || e.runEnd > e.dataLength ||
        e.checkpoint < 0 || e.checkpoint > e.runEnd) {
        return false;
    }
    return true;
}

bool ParseWindow(std::string_view payload, JournalWindow& window) {
    Reader r(payload);
    std::uint32_t count = 0;
    // The count is bounded before the resize below, so a damaged one cannot ask for a huge
    // allocation. A window without pages would not move the run forward and is refused.
    if (!r.I64(window.start) || !r.U32(count) || count == 0 || count > kMaxWindowPages) {
        return false;
    }
    window.pages.resize(count);
    for (PageHashes& h : window.pages) {
        if (!ReadHashes(r, h)) return false;
    }
    return r.empty();
}

}  // namespace

namespace {

std::uint64_t LibraryPageHash(const unsigned char* data, std::size_t size) {
    return XXH3_64bits(data, size);
}

}  // namespace

// Both implementations must give the same value for the same bytes, or a hash kept from one
// machine would not match on another.
std::uint64_t PageHash(const unsigned char* data, std::size_t size) {
    // Chosen once: the library's build, or the same hash built for AVX2.
    static const auto hash =
        avx2::HasPageHash() && avx2::Supported() ? &avx2::PageHash : &LibraryPageHash;
    return hash(data, size);
}

// Each window overwrites the end found so far, so the result is right only because windows are
// kept in order. Without windows it is the checkpoint.
std::int64_t JournalEntry::WindowsEnd() const {
    std::int64_t end = checkpoint;
    for (const JournalWindow& w : windows) end = PagesEnd(w.start, w.pages.size(), runEnd);
    return end;
}

namespace {

// A field added, removed or moved here needs the same change in ParseHeader, and entries written
// with the old layout will then be refused.
void AppendHeader(std::string& out, const JournalEntry& e) {
    AppendRecord(out, kHeaderRecord, [&e](Writer& w) {
        w.U64(e.identity.device);
        w.U64(e.identity.inode);
        w.I64(e.identity.size);
        w.I64(e.identity.mtimeSeconds);
        w.I64(e.identity.mtimeNanoseconds);
        w.I64(e.identity.birthSeconds);
        w.I64(e.identity.birthNanoseconds);
        w.Text(e.path);
        w.Bool(e.encrypt);
        w.Bool(e.textMember);
        w.Bool(e.chained);
        w.Bool(e.keyFile);
        w.Text(e.indexSequence);
        w.Text(e.checkString);
        w.Bool(e.scrambleNames);
        w.Text(e.trailer);
        w.I64(e.dataLength);
        w.Bool(e.rollingBack);
        w.I64(e.runEnd);
        w.U8(static_cast<std::uint8_t>(e.phase));
        w.I64(e.checkpoint);
        w.Text(e.keyCheck);
    });
}

void AppendWindow(std::string& out, const JournalWindow& window) {
    AppendRecord(out, kWindowRecord, [&window](Writer& w) {
        w.I64(window.start);
        w.U32(static_cast<std::uint32_t>(window.pages.size()));
        for (const PageHashes& h : window.pages) WriteHashes(w, h);
    });
}

}  // namespace

// Gives the same bytes an entry starts with, so window records from SerializeJournalWindow can be
// appended behind it and the whole parses as one entry.
std::string SerializeJournalHeader(const JournalEntry& e) {
    std::string out;
    AppendHeader(out, e);
    return out;
}

std::string SerializeJournalWindow(const JournalWindow& window) {
    std::string out;
    out.reserve(WindowRecordSize(window));
    AppendWindow(out, window);
    return out;
}

std::string SerializeJournalEntry(const JournalEntry& entry) {
    // The header's texts are short; its numbers take a few hundred bytes.
    std::size_t size = 512 + entry.path.size() + entry.indexSequence.size() +
                       entry.checkString.size() + entry.trailer.size() + entry.keyCheck.size();
    for (const JournalWindow& w : entry.windows) size += WindowRecordSize(w);
    std::string out;
    out.reserve(size);
    AppendHeader(out, entry);
    for (const JournalWindow& w : entry.windows) AppendWindow(out, w);
    return out;
}

// Returns nullopt only when the header is missing, damaged or out of range; trouble further on
// just shortens the list of windows.
std::optional<JournalEntry> ParseJournalEntry(std::string_view bytes) {
    std::uint8_t type = 0;
    std::string_view payload;
    if (!NextRecord(bytes, type, payload) || type != kHeaderRecord) return std::nullopt;
    JournalEntry entry;
    if (!ParseHeader(payload, entry)) return std::nullopt;

    // Windows follow one another from the checkpoint and stay within the run.
    std::int64_t next = entry.checkpoint;
    while (entry.windows.size() < kMaxWindows && NextRecord(bytes, type, payload)) {
        JournalWindow window;
        if (type != kWindowRecord || !ParseWindow(payload, window)) break;
        // A gap, a repeated window or one past the run ends the list. Nothing behind it is taken
        // either, as it would no longer join up with the windows before.
        if (window.start != next || window.start >= entry.runEnd) break;
        const std::int64_t room = entry.runEnd - window.start;
        // Rounded up to count a short last page: room for two and a half pages allows three.
        const auto pagesThatFit =
            static_cast<std::size_t>((room + static_cast<std::int64_t>(kJournalPageSize) - 1) /
                                     static_cast<std::int64_t>(kJournalPageSize));
        if (window.pages.size() > pagesThatFit) break;
        // After a window that reaches the end of the run, next equals runEnd, so any further
        // window fails the check on its start.
        next = PagesEnd(window.start, window.pages.size(), entry.runEnd);
        entry.windows.push_back(std::move(window));
    }
    return entry;
}

}  // namespace tw
