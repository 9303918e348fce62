#include "cipher/key_import.h"

#include <algorithm>
#include <optional>

#include "cipher/index_sequence.h"
#include "cipher/trailer.h"
#include "files/file_error.h"
#include "files/posix_file.h"

namespace tw {

namespace {

constexpr std::int64_t kKeyBlockSize = 128;
// A position is written in at most seven digits, so a key file larger than
// this many blocks has its positions drawn from its first blocks only.
constexpr std::int64_t kMaxKeyBlocks = 9999999;
constexpr int kMaxImportCounter = 65000;
// Where the index sequence starts, counted back from the end of the file.
constexpr std::int64_t kSequenceOffsetWithCheck = 88;
constexpr std::int64_t kSequenceOffsetWithoutCheck = 77;

struct KeyFile {
    PosixFile file;
    std::int64_t length;
    std::uint32_t blocks;
};

// The key file is only ever read, so read access is enough: a key kept on a
// read-only medium or in a read-only file works as well as any other.
KeyFile OpenKeyFile(const std::string& path) {
    PosixFile file = PosixFile::Open(path, FileAccess::ReadOnly);
    const std::int64_t length = file.Size();
    const auto blocks = static_cast<std::uint32_t>(std::min(length / kKeyBlockSize, kMaxKeyBlocks));
    return {std::move(file), length, blocks};
}

// Bytes outside 32..127 are folded into it, so every key character is printable or 127.
char KeyCharacter(unsigned char b) {
    if (b < 32 || b > 127) b = static_cast<unsigned char>(b % 96 + 32);
    return static_cast<char>(b);
}

SecretString ReadKeyCharacters(KeyFile& key, const IndexPositions& positions) {
    SecretString password;
    for (const std::int32_t position : positions) {
        unsigned char b = 0;
        if (key.file.ReadAt(position, &b, 1) != 1) {
            throw FileError(key.file.path(), "Cannot read key file \"" + key.file.path() +
                                                 "\". It became shorter while it was in use.");
        }
        password += KeyCharacter(b);
        WipeSecret(&b, sizeof b);
    }
    return password;
}

// A negative position can only come from a damaged sequence. One at or past
// the end of the key file names no byte: the key file is not the one the data
// was enciphered with, or it has been cut since.
bool AnyNegative(const IndexPositions& positions) {
    return std::any_of(positions.begin(), positions.end(), [](std::int32_t p) { return p < 0; });
}

bool AllWithin(const IndexPositions& positions, std::int64_t keyLength) {
    return std::all_of(positions.begin(), positions.end(),
                       [&](std::int32_t p) { return p >= 0 && p < keyLength; });
}

std::string ShorterKeyFile(const std::string& subject, const std::string& keyFile,
                           const char* what) {
    return "Processing of " + subject + " skipped. The key file " + keyFile +
           " is shorter than when this " + what + " was encrypted.";
}

KeyImportRefusal Refuse(ProcessingContext& context, std::string message) {
    context.skip = true;
    return {std::move(message)};
}

std::string FileRefusal(const ProcessingContext& context) {
    return "Processing of " + context.currentFile + " skipped. Invalid index sequence.";
}

constexpr const char* kTextRefusal = "Processing of selected text skipped. Invalid index sequence.";
constexpr const char* kTextEmptyKeyRefusal =
    "Processing of selected text skipped. The key file is empty.";

// The 56 bytes of the index sequence in the file's trailer. A file too short to
// hold them gives what it has, which then fails to read as a sequence.
// The file is read through the description the caller holds open, when it
// holds one: a second open could not take the lock the caller has.
std::string ReadSequenceFromFile(const ProcessingContext& context, const PosixFile* open) {
    std::optional<PosixFile> own;
    if (!open) open = &own.emplace(PosixFile::Open(context.currentFile, FileAccess::ReadWrite));
    const std::int64_t back =
        context.storedCheck.empty() ? kSequenceOffsetWithoutCheck : kSequenceOffsetWithCheck;
    const std::int64_t offset = std::max<std::int64_t>(0, open->Size() - back);
    std::string sequence(kIndexSequenceLength, '\0');
    sequence.resize(open->ReadAt(offset, sequence.data(), sequence.size()));
    if (own) own->Close();
    return sequence;
}

// Reads the key characters back at the positions a sequence names.
std::optional<KeyImportRefusal> ReadBack(ProcessingContext& context, KeyFile& key,
                                         const std::string& subject, const char* what,
                                         const std::string& invalid) {
    const auto read = ParseIndexSequence(context.indexSequence);
    if (!read || AnyNegative(*read)) return Refuse(context, invalid);
    if (!AllWithin(*read, key.length)) {
        return Refuse(context, ShorterKeyFile(subject, context.keyFilePath, what));
    }
    context.indexPositions = *read;
    context.password = ReadKeyCharacters(key, *read);
    key.file.Close();
    return std::nullopt;
}

EncodingFormat ImportFormatFor(EncodingFormat plain) {
    switch (plain) {
        case EncodingFormat::Binary:
            return EncodingFormat::BinaryImport;
        case EncodingFormat::Mail:
            return EncodingFormat::MailImport;
        default:
            return EncodingFormat::AsciiImport;
    }
}

}  // namespace

std::optional<KeyImportRefusal> ImportKeyForFile(CipherState& state, const PosixFile* file) {
    ProcessingContext& context = state.context;
    if (++context.importCounter > kMaxImportCounter) context.importCounter = 1;

    KeyFile key = OpenKeyFile(context.keyFilePath);
    IndexPositions positions{};
    if (context.IsEncrypt()) {
        if (key.blocks == 0) {
            throw FileError(context.keyFilePath,
                            "Cannot encrypt \"" + context.currentFile + "\" with the key file \"" +
                                context.keyFilePath + "\". A key file must hold at least " +
                                std::to_string(kKeyBlockSize) + " bytes; this one holds " +
                                std::to_string(key.length) + ". No file was changed.");
        }
        context.encodingFormat = ImportFormatFor(context.encodingFormat);
        const std::uint32_t bound = key.blocks + static_cast<std::uint32_t>(context.importCounter);
        for (auto& position : positions) {
            position = static_cast<std::int32_t>(state.generator.Draw(bound) % key.blocks);
        }
        context.indexSequence = FormatIndexSequence(positions);
    } else {
        context.indexSequence = ReadSequenceFromFile(context, file);
        return ReadBack(context, key, context.currentFile, "file", FileRefusal(context));
    }
    context.indexPositions = positions;
    context.password = ReadKeyCharacters(key, positions);
    key.file.Close();
    return std::nullopt;
}

std::optional<KeyImportRefusal> ImportKeyForText(CipherState& state, const std::string& text) {
    ProcessingContext& context = state.context;

    KeyFile key = OpenKeyFile(context.keyFilePath);
    IndexPositions positions{};
    if (context.IsEncrypt()) {
        // Positions run up to the block count itself, which an empty key file
        // cannot serve.
        if (key.length == 0) {
            return Refuse(context, kTextEmptyKeyRefusal);
        }
        state.generator.SeedFromClock(*state.clock);
        for (auto& position : positions) {
            position = static_cast<std::int32_t>(state.generator.Draw(key.blocks + 1));
        }
        context.indexSequence = FormatIndexSequence(positions);
    } else {
        context.indexSequence = text.size() > kIndexSequenceLength
                                    ? text.substr(text.size() - kIndexSequenceLength)
                                    : text;
        return ReadBack(context, key, "selected text", "text", kTextRefusal);
    }
    context.indexPositions = positions;
    context.password = ReadKeyCharacters(key, positions);
    key.file.Close();
    return std::nullopt;
}

std::optional<KeyImportRefusal> ImportKeyFromSequence(CipherState& state,
                                                      std::string_view sequence) {
    ProcessingContext& context = state.context;
    KeyFile key = OpenKeyFile(context.keyFilePath);
    context.indexSequence = std::string(sequence);
    return ReadBack(context, key, context.currentFile, "file", FileRefusal(context));
}

BatchDraws BatchDrawsOf(const CipherState& state) {
    return {state.generator.state, state.context.importCounter};
}

void BatchDraws::Give(CipherState& state, std::size_t item) const {
    // An item draws its eight positions; room is left for many more.
    constexpr std::uint64_t kDrawsPerItem = 1024;
    state.generator.state = generatorState;
    state.generator.Skip(static_cast<std::uint64_t>(item) * kDrawsPerItem);
    // The counter as `item` imports would have left it, each counting one
    // up and wrapping to 1 past the largest.
    const std::uint64_t counted = static_cast<std::uint64_t>(importCounter) + item;
    state.context.importCounter =
        static_cast<int>(counted <= static_cast<std::uint64_t>(kMaxImportCounter)
                             ? counted
                             : (counted - 1) % static_cast<std::uint64_t>(kMaxImportCounter) + 1);
}

}  // namespace tw
