/*
 * Translates encoding formats to words and back through one table, so each listed format survives
 * the round trip.
 */
#include "cipher/encoding_format.h"

#include <array>
#include <utility>

namespace tw {

namespace {

// A count larger than the rows would add entries pairing Binary with an empty word.
constexpr std::array<std::pair<EncodingFormat, std::string_view>, 7> kWords{{
    {EncodingFormat::Binary, "binary"},
    {EncodingFormat::Ascii, "ascii"},
    {EncodingFormat::Mail, "mail"},
    {EncodingFormat::BinaryImport, "binary import"},
    {EncodingFormat::AsciiImport, "ascii import"},
    {EncodingFormat::MailImport, "mail import"},
    {EncodingFormat::Nonencoded, "nonencoded"},
}};

}  // namespace

std::string_view FormatWord(EncodingFormat format) {
    for (const auto& [f, word] : kWords) {
        if (f == format) return word;
    }
    // Reached only by a value without a row, such as a cast integer.
    return "nonencoded";
}

// The match is exact: "Binary" gives nullopt, while "nonencoded" is a found format.
std::optional<EncodingFormat> FormatFromWord(std::string_view word) {
    for (const auto& [f, w] : kWords) {
        if (w == word) return f;
    }
    return std::nullopt;
}

bool IsImportFormat(EncodingFormat format) {
    return format == EncodingFormat::BinaryImport || format == EncodingFormat::AsciiImport ||
           format == EncodingFormat::MailImport;
}

}  // namespace tw
