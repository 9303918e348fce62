#include "cipher/file_engine.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cipher/byte_transform.h"
#include "cipher/progress_report.h"
#include "cipher/trailer.h"
#include "files/file_error.h"
#include "files/posix_file.h"

namespace tw {

namespace {

constexpr std::size_t kBlockSize = 30000;

using KeyTable = std::array<std::int32_t, kKeyTableSize>;

// A block that could not be read or written. The bytes of the block that
// reached the file before the failure are the only ones of it that changed.
struct BlockFailure {
    FileError error;
    std::int64_t blockStart;
    std::size_t written;  // bytes of the transformed block that reached the file
};

// Rewrites bytes [begin, end) of the file in place through the buffer,
// continuing the cursor. This is the one place where blocks are read,
// transformed and written, so a journal or a faster inner loop fits here.
// On failure the buffer holds the failed block as transformed.
void TransformRange(PosixFile& file, std::int64_t begin, std::int64_t end,
                    TransformFunction transform, EngineCursor& cursor,
                    std::vector<unsigned char>& buffer, ProgressReport* report) {
    std::int64_t blockStart = begin;
    while (blockStart < end) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, end - blockStart));
        std::size_t count;
        try {
            count = file.ReadAt(blockStart, buffer.data(), want);
        } catch (const FileError& e) {
            throw BlockFailure{e, blockStart, 0};
        }
        if (count < want) {
            // The file became shorter under us: nothing of this block changed yet.
            throw BlockFailure{FileError(file.path(), "Cannot read file \"" + file.path() +
                                                          "\". It became shorter while it was "
                                                          "being processed."),
                               blockStart, 0};
        }
        transform(cursor, buffer.data(), count);
        std::size_t written = 0;
        try {
            file.WriteAt(blockStart, buffer.data(), count, &written);
        } catch (const FileError& e) {
            throw BlockFailure{e, blockStart, written};
        }
        blockStart += static_cast<std::int64_t>(count);
        if (report) report->Done(blockStart - begin);
    }
}

std::string Range(std::int64_t from, std::int64_t to) {
    return "bytes " + std::to_string(from) + " to " + std::to_string(to - 1);
}

// The last step of an engine, once the file holds its new form: a failure
// here can no longer be undone, so the message says what the file now is.
void SyncAndClose(PosixFile& file, const char* done) {
    try {
        file.Sync();
        file.Close();
    } catch (const FileError& e) {
        throw FileError(file.path(), std::string(e.what()) + ". The file was " + done +
                                         ", but it may not all have reached the disk.");
    }
}

// The file and what was done to it so far, enough to undo it.
class EngineRun {
  public:
    EngineRun(CipherState& state, const std::string& path, bool textMember, Direction direction)
        : path_(path),
          textMember_(textMember),
          direction_(direction),
          chained_(state.context.chained),
          table_(state.schedule.table.data()),
          initialTable_(state.schedule.table),
          file_(PosixFile::Open(path, FileAccess::ReadWrite)),
          buffer_(kBlockSize) {}

    PosixFile& file() { return file_; }

    TransformFunction Transform(Direction direction) const {
        return textMember_ ? SelectTransform<TextMember>(chained_, direction)
                           : SelectTransform<BinaryMember>(chained_, direction);
    }

    // Runs the member over the data; on a failed block undoes what was done
    // and throws a FileError that says what became of the file.
    void RunData(std::int64_t dataLength, ProgressReport& report) {
        EngineCursor cursor = EngineCursor::Start(table_);
        try {
            TransformRange(file_, 0, dataLength, Transform(direction_), cursor, buffer_, &report);
        } catch (BlockFailure& failure) {
            Undo(failure.blockStart, &failure, failure.error);
        }
    }

    // Undoes the whole data after a failure that came once it was all done.
    [[noreturn]] void UndoAll(std::int64_t dataLength, const FileError& error) {
        Undo(dataLength, nullptr, error);
    }

    // Set by the encoder: zero bytes appended as room for the trailer, to be
    // cut again when the data is restored.
    std::int64_t reservedFrom = -1;

  private:
    // Restores the original bytes of [0, doneEnd) and of the part of a failed
    // block that reached the file, by running the opposite transform from the
    // table as it was before the file; then throws.
    [[noreturn]] void Undo(std::int64_t doneEnd, const BlockFailure* failed,
                           const FileError& cause) {
        const std::int64_t changedEnd =
            doneEnd + (failed ? static_cast<std::int64_t>(failed->written) : 0);
        std::int64_t restoredTo = 0;  // [restoredTo, changedEnd) still differs from the original
        try {
            if (changedEnd > 0) {
                KeyTable table = initialTable_;
                EngineCursor cursor = EngineCursor::Start(table.data());
                const TransformFunction undo = Transform(Opposite(direction_));
                std::vector<unsigned char> scratch(kBlockSize);
                try {
                    TransformRange(file_, 0, doneEnd, undo, cursor, scratch, nullptr);
                } catch (BlockFailure& f) {
                    restoredTo = f.blockStart + static_cast<std::int64_t>(f.written);
                    throw f.error;
                }
                restoredTo = doneEnd;
                if (failed && failed->written > 0) {
                    // The cursor now stands where it stood before the failed
                    // block; the buffer still holds that block as transformed.
                    undo(cursor, buffer_.data(), failed->written);
                    std::size_t written = 0;
                    try {
                        file_.WriteAt(doneEnd, buffer_.data(), failed->written, &written);
                    } catch (...) {
                        restoredTo = doneEnd + static_cast<std::int64_t>(written);
                        throw;
                    }
                }
                restoredTo = changedEnd;
            }
            if (reservedFrom >= 0) file_.Truncate(reservedFrom);
            file_.Sync();
        } catch (const FileError& e) {
            throw FileError(path_, std::string(cause.what()) +
                                       ". Restoring the file failed as well (" + e.what() + "). " +
                                       StateAfterFailedUndo(restoredTo, changedEnd));
        }
        throw FileError(
            path_, std::string(cause.what()) + ". The file has been restored and is unchanged.");
    }

    std::string StateAfterFailedUndo(std::int64_t restoredTo, std::int64_t changedEnd) const {
        const std::string reserved = reservedFrom >= 0
                                         ? "zero bytes reserved for the trailer after byte " +
                                               std::to_string(reservedFrom - 1)
                                         : std::string();
        if (restoredTo >= changedEnd) {
            // Only the cut of the reserved room or the flush failed.
            if (reservedFrom >= 0) {
                return "Its data is unchanged, but it may still end in the " + reserved + ".";
            }
            return "Its data has been restored, but may not have reached the disk.";
        }
        if (direction_ == Direction::Encrypt) {
            return "Its " + Range(restoredTo, changedEnd) +
                   " are still enciphered and the rest of its data is plain; it carries no "
                   "trailer (only the " +
                   reserved + "), so it will be taken for a plain file.";
        }
        return "Its " + Range(restoredTo, changedEnd) +
               " are deciphered (plain) and the rest of its data is still enciphered; its "
               "trailer is still in place, so it will be taken for an encrypted file.";
    }

    const std::string& path_;
    bool textMember_;
    Direction direction_;
    bool chained_;
    std::int32_t* table_;
    KeyTable initialTable_;
    PosixFile file_;
    std::vector<unsigned char> buffer_;
};

void EncodeFile(CipherState& state, const std::string& path, bool textMember,
                const FileEngineOptions& options) {
    const ProcessingContext& context = state.context;
    const EncodingFormat importFormat =
        textMember ? EncodingFormat::AsciiImport : EncodingFormat::BinaryImport;
    const std::string trailer =
        BuildTrailer(textMember, context.encodingFormat == importFormat, context.chained,
                     context.indexSequence, options.appendChecksum, state.schedule.checkString);

    EngineRun run(state, path, textMember, Direction::Encrypt);
    PosixFile& file = run.file();
    const std::int64_t dataLength = file.Size();
    ProgressReport report(options.progress, path, dataLength);

    // Claim the trailer's room before any byte changes, so that a full disk
    // refuses the file while it is still untouched.
    const std::string room(trailer.size(), '\0');
    try {
        file.WriteAt(dataLength, room.data(), room.size());
    } catch (const FileError& e) {
        try {
            file.Truncate(dataLength);
        } catch (const FileError& cut) {
            throw FileError(path, std::string(e.what()) + ". The file's data is unchanged, but " +
                                      "zero bytes appended after it could not be cut off (" +
                                      cut.what() + ").");
        }
        throw FileError(path, std::string(e.what()) + ". The file is unchanged.");
    }
    run.reservedFrom = dataLength;

    run.RunData(dataLength, report);
    try {
        file.WriteAt(dataLength, trailer.data(), trailer.size());
    } catch (const FileError& e) {
        run.UndoAll(dataLength, e);
    }
    SyncAndClose(file, "encrypted whole and given its trailer");
}

void DecodeFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                bool textMember, const FileEngineOptions& options) {
    EngineRun run(state, path, textMember, Direction::Decrypt);
    PosixFile& file = run.file();
    const std::int64_t size = file.Size();
    if (trailerLength < 0 || trailerLength > size) {
        throw FileError(path, "Cannot decrypt \"" + path + "\". Its trailer of " +
                                  std::to_string(trailerLength) + " bytes does not fit in its " +
                                  std::to_string(size) + " bytes. The file is unchanged.");
    }
    const std::int64_t dataLength = size - trailerLength;
    ProgressReport report(options.progress, path, dataLength);

    // The data first, the trailer last: until the cut the file still says it
    // is encrypted, and if the data cannot be restored it is enciphered again.
    run.RunData(dataLength, report);
    try {
        file.Truncate(dataLength);
    } catch (const FileError& e) {
        run.UndoAll(dataLength, e);
    }
    SyncAndClose(file, "decrypted whole and its trailer removed");
}

}  // namespace

void EncodeBinaryFile(CipherState& state, const std::string& path,
                      const FileEngineOptions& options) {
    EncodeFile(state, path, false, options);
}

void EncodeTextFile(CipherState& state, const std::string& path, const FileEngineOptions& options) {
    EncodeFile(state, path, true, options);
}

void DecodeBinaryFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                      const FileEngineOptions& options) {
    DecodeFile(state, path, trailerLength, false, options);
}

void DecodeTextFile(CipherState& state, const std::string& path, std::int64_t trailerLength,
                    const FileEngineOptions& options) {
    DecodeFile(state, path, trailerLength, true, options);
}

}  // namespace tw
