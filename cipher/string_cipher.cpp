/*
 * Two reversible walks over short text, one for printable strings and one for file names. Both
 * seed the generator from the first byte of the secret; then, for each character they change, they
 * mix a drawn byte of a working copy into a running shift and store the shift at a second drawn
 * place. The shifts depend on the secret and on how many characters were changed, not on their
 * values, so decrypting meets the same shifts and subtracts them.
 */
#include "cipher/string_cipher.h"

#include "cipher/processing_context.h"
#include "files/letter_case.h"

namespace tw {

void CipherShortString(RandomGenerator& generator, std::string& text, std::string_view key,
                       std::string_view operation) {
    if (key.empty()) return;  // the cipher needs a key byte to seed from
    // The walk overwrites bytes of this copy, so the caller's key is left as it was.
    std::string working(key);
    const auto length = static_cast<std::uint32_t>(working.size());
    const bool encrypt = operation == kOperationEncrypt;

    generator.state = static_cast<unsigned char>(working[0]);
    std::uint32_t a = generator.Draw(95);
    for (char& ch : text) {
        const std::uint32_t r1 = generator.Draw(length);
        // The shift lies in 0..93, so for printable characters (32..126) one wrap by 95 is enough.
        // With shift 10, 'z' (122) becomes 132 and wraps to 37 ('%'); decrypting takes 37 to 27
        // and wraps back to 122.
        a = (static_cast<unsigned char>(working[r1]) + a) % 94;
        const std::uint32_t r2 = generator.Draw(length);
        working[r2] = static_cast<char>(a);

        int v = static_cast<unsigned char>(ch);
        if (encrypt) {
            v += static_cast<int>(a);
            if (v > 126) v -= 95;
        } else {
            v -= static_cast<int>(a);
            if (v < 32) v += 95;
        }
        ch = static_cast<char>(v);
    }
}

namespace {

constexpr std::string_view kScrambleMarker = "{FE}";
// The marker as it reads once the next call has lower-cased the name.
constexpr std::string_view kScrambleMarkerLower = "{fe}";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

// Shifts digits within 0..9 and letters within a..z by a running shift of
// 1..10 drawn from the password; every other character stays and draws nothing.
void WalkName(RandomGenerator& generator, std::string& name, SecretString& working, bool encrypt) {
    const auto length = static_cast<std::uint32_t>(working.size());
    std::uint32_t a = generator.Draw(10) + 1;
    for (char& ch : name) {
        // Digits stay digits and letters stay letters, so decrypting skips the same characters and
        // its draws keep step.
        if (!IsDigit(ch) && !IsLower(ch)) continue;
        const std::uint32_t r1 = generator.Draw(length);
        a = (static_cast<unsigned char>(working[r1]) + a) % 10 + 1;
        const std::uint32_t r2 = generator.Draw(length);
        working[r2] = static_cast<char>(a);

        int v = static_cast<unsigned char>(ch);
        const int shift = static_cast<int>(a);
        if (IsDigit(ch)) {
            v = encrypt ? v + shift : v - shift;
            // With shift 5, '7' (55) becomes 60 and wraps to '2' (50); shift 10 leaves a digit as
            // it is.
            if (v > '9') v -= 10;
            if (v < '0') v += 10;
        } else {
            v = encrypt ? v + shift : v - shift;
            if (v > 'z') v -= 26;
            if (v < 'a') v += 26;
        }
        ch = static_cast<char>(v);
    }
}

}  // namespace

void ScrambleFileName(CipherState& state, std::string& name, std::string_view operation,
                      bool scrambleNames) {
    for (char& ch : name) ch = AsciiLower(ch);
    const SecretString& password = state.context.password;
    if (password.empty()) return;  // nothing to key the walk with: lower-casing only

    SecretString working = password;
    state.generator.state = static_cast<unsigned char>(password[0]);

    if (operation == kOperationEncrypt) {
        if (!scrambleNames) return;
        WalkName(state.generator, name, working, true);
        name.insert(0, kScrambleMarker);
    } else if (name.starts_with(kScrambleMarkerLower)) {
        // The marker must go before the walk: its 'f' and 'e' would use up draws and put the rest
        // of the name out of step.
        name.erase(0, kScrambleMarkerLower.size());
        WalkName(state.generator, name, working, false);
    }
}

}  // namespace tw
