#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cipher/encoding_format.h"
#include "cipher/secret_memory.h"

namespace tw {

inline constexpr const char* kUntitled = "Untitled";
inline constexpr const char* kOperationEncrypt = "encrypt";
inline constexpr const char* kOperationDecrypt = "decrypt";

// The record through which the processing steps hand values to one another.
// One instance lives in the Session; every step sets what it needs just
// before use, and nothing is reset between commands.
struct ProcessingContext {
    // "encrypt" or "decrypt"; anything other than "encrypt" decrypts.
    std::string operation;
    EncodingFormat encodingFormat = EncodingFormat::Nonencoded;
    bool chained = false;
    bool useKeyFile = false;
    std::string keyFilePath;
    // Raw bytes, kept in locked memory that is wiped when given back.
    SecretString password;
    SecretString keyMask;
    std::string storedCheck;    // five characters, or empty
    std::string indexSequence;  // the 56-character index sequence (may hold a zero byte when read)
    std::array<std::int32_t, 8> indexPositions{};
    int importCounter = 0;
    std::int64_t trailerLength = 0;
    bool skip = false;
    std::string currentFile;
    std::int64_t currentFileSize = 0;
    std::string BlockPrefix;
    std::string BlockSuffix;

    bool IsEncrypt() const { return operation == kOperationEncrypt; }
};

}  // namespace tw
