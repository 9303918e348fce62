// A ciphertext block found in arbitrary text, then deciphered.

#include "cipher/key_schedule.h"
#include "desktop/message_box.h"
#include "fuzz/fuzz_input.h"
#include "session/session.h"
#include "text/ciphertext_block.h"

namespace {

struct Silent : tw::desktop::MessageBoxes {
    tw::desktop::MessageAnswer ShowMessage(tw::desktop::MessageKind, const std::string&,
                                           tw::desktop::MessageButtons) override {
        return tw::desktop::MessageAnswer::Ok;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tw::Session session;
    Silent boxes;
    std::string text(tw::fuzz::Bytes(data, size));
    tw::ParseTextBlock(session, boxes, text);
    if (session.context.encodingFormat == tw::EncodingFormat::Nonencoded) return 0;
    session.schedule.params = tw::TextParams;
    tw::BuildKeySchedule(session.schedule, session.generator, "fuzz password");
    tw::DecryptTextBody(session, text);
    return 0;
}
