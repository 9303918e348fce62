// The MAC block reader over arbitrary text, and the sealing check.

#include "fuzz/fuzz_input.h"
#include "text/mac.h"
#include "text/mac_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = tw::fuzz::Bytes(data, size);
    const tw::SealedMessage found = tw::FindSealedMessage(text);
    if (found.message.size() > text.size() || found.storedCode.size() > text.size()) {
        __builtin_trap();
    }
    // A text that may be sealed reads back as itself with its code.
    if (!tw::MacSealRefusal(text) && !text.empty()) {
        const std::string code = tw::MacCode(text, "fuzz key");
        const tw::SealedMessage back = tw::FindSealedMessage(tw::BuildMacBlock(text, code));
        if (back.message != text || back.storedCode != code) __builtin_trap();
    }
    return 0;
}
