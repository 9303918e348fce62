#pragma once

#include <optional>
#include <string_view>

namespace tw {

// The engine family of a file or block, and whether an imported key was used.
enum class EncodingFormat {
    Binary,
    Ascii,
    Mail,
    BinaryImport,
    AsciiImport,
    MailImport,
    Nonencoded,
};

// The system's word for the format: "binary", "ascii import", "nonencoded", ...
std::string_view FormatWord(EncodingFormat format);
std::optional<EncodingFormat> FormatFromWord(std::string_view word);

bool IsImportFormat(EncodingFormat format);

}  // namespace tw
