#include "cipher/key_import.h"

#include <algorithm>

#include "cipher/file_error.h"
#include "cipher/index_sequence.h"
#include "cipher/posix_file.h"
#include "cipher/trailer.h"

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

std::string ReadKeyCharacters(KeyFile& key, const IndexPositions& positions) {
    std::string password;
    for (const std::int32_t position : positions) {
        unsigned char b = 0;
        if (key.file.ReadAt(position, &b, 1) != 1) {
            throw FileError(key.file.path(), "Cannot read key file \"" + key.file.path() +
                                                 "\". It became shorter while it was in use.");
        }
        password += KeyCharacter(b);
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

void Refuse(ProcessingContext& context, desktop::MessageBoxes& boxes, const std::string& text) {
    boxes.ShowMessage(desktop::MessageKind::Error, text, desktop::MessageButtons::Ok);
    context.skip = true;
}

std::string FileRefusal(const ProcessingContext& context) {
    return "Processing of " + context.currentFile + " skipped. Invalid index sequence.";
}

std::string ShorterKeyFile(const std::string& subject, const std::string& keyFile,
                           const char* what) {
    return "Processing of " + subject + " skipped. The key file " + keyFile +
           " is shorter than when this " + what + " was encrypted.";
}

constexpr const char* kTextRefusal = "Processing of selected text skipped. Invalid index sequence.";
constexpr const char* kTextEmptyKeyRefusal =
    "Processing of selected text skipped. The key file is empty.";

// The 56 bytes of the index sequence in the file's trailer. A file too short to
// hold them gives what it has, which then fails to read as a sequence.
std::string ReadSequenceFromFile(const ProcessingContext& context) {
    PosixFile file = PosixFile::Open(context.currentFile, FileAccess::ReadWrite);
    const std::int64_t back =
        context.storedCheck.empty() ? kSequenceOffsetWithoutCheck : kSequenceOffsetWithCheck;
    const std::int64_t offset = std::max<std::int64_t>(0, file.Size() - back);
    std::string sequence(kIndexSequenceLength, '\0');
    sequence.resize(file.ReadAt(offset, sequence.data(), sequence.size()));
    file.Close();
    return sequence;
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

void ImportKeyForFile(Session& session, desktop::MessageBoxes& boxes) {
    ProcessingContext& context = session.context;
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
            position = static_cast<std::int32_t>(session.generator.Draw(bound) % key.blocks);
        }
        context.indexSequence = FormatIndexSequence(positions);
    } else {
        context.indexSequence = ReadSequenceFromFile(context);
        const auto read = ParseIndexSequence(context.indexSequence);
        if (!read || AnyNegative(*read)) {
            Refuse(context, boxes, FileRefusal(context));
            return;
        }
        if (!AllWithin(*read, key.length)) {
            Refuse(context, boxes,
                   ShorterKeyFile(context.currentFile, context.keyFilePath, "file"));
            return;
        }
        positions = *read;
    }
    context.indexPositions = positions;
    context.password = ReadKeyCharacters(key, positions);
    key.file.Close();
}

void ImportKeyForText(Session& session, desktop::MessageBoxes& boxes, const std::string& text) {
    ProcessingContext& context = session.context;

    KeyFile key = OpenKeyFile(context.keyFilePath);
    IndexPositions positions{};
    if (context.IsEncrypt()) {
        // Positions run up to the block count itself, which an empty key file
        // cannot serve.
        if (key.length == 0) {
            Refuse(context, boxes, kTextEmptyKeyRefusal);
            return;
        }
        session.generator.SeedFromClock(*session.clock);
        for (auto& position : positions) {
            position = static_cast<std::int32_t>(session.generator.Draw(key.blocks + 1));
        }
        context.indexSequence = FormatIndexSequence(positions);
    } else {
        context.indexSequence = text.size() > kIndexSequenceLength
                                    ? text.substr(text.size() - kIndexSequenceLength)
                                    : text;
        const auto read = ParseIndexSequence(context.indexSequence);
        if (!read || AnyNegative(*read)) {
            Refuse(context, boxes, kTextRefusal);
            return;
        }
        if (!AllWithin(*read, key.length)) {
            Refuse(context, boxes, ShorterKeyFile("selected text", context.keyFilePath, "text"));
            return;
        }
        positions = *read;
    }
    context.indexPositions = positions;
    context.password = ReadKeyCharacters(key, positions);
    key.file.Close();
}

void ImportKeyFromSequence(Session& session, desktop::MessageBoxes& boxes,
                           std::string_view sequence) {
    ProcessingContext& context = session.context;
    KeyFile key = OpenKeyFile(context.keyFilePath);
    context.indexSequence = std::string(sequence);
    const auto read = ParseIndexSequence(sequence);
    if (!read || AnyNegative(*read)) {
        Refuse(context, boxes, FileRefusal(context));
        return;
    }
    if (!AllWithin(*read, key.length)) {
        Refuse(context, boxes, ShorterKeyFile(context.currentFile, context.keyFilePath, "file"));
        return;
    }
    context.indexPositions = *read;
    context.password = ReadKeyCharacters(key, *read);
    key.file.Close();
}

}  // namespace tw
