#include "text/text_engine.h"

#include "cipher/byte_transform.h"

namespace tw {

namespace {

// Both character engines are members of the file engines' family: the Text
// Engine is the text member itself (codes 32..126, a ring of 95), the
// Vavezodav Engine the same arithmetic on codes 33..126 with a ring of 94
// (its chained entries still wrap by 95). Characters outside the ring pass
// through without moving the key state.
TransformFunction TransformOf(TextEngine engine, bool chained, Direction direction) {
    return engine == TextEngine::Vavezodav ? SelectTransform<VavezodavMember>(chained, direction)
                                           : SelectTransform<TextMember>(chained, direction);
}

}  // namespace

TextEngine EngineForFormat(EncodingFormat format) {
    return format == EncodingFormat::Mail ? TextEngine::Vavezodav : TextEngine::Text;
}

TextCipherStream::TextCipherStream(KeySchedule& schedule, TextEngine engine, bool chained,
                                   bool encipher)
    : transform_(TransformOf(engine, chained, encipher ? Direction::Encrypt : Direction::Decrypt)),
      cursor_(EngineCursor::Start(schedule.table.data())) {}

void TextCipherStream::Run(char* data, std::size_t count) {
    transform_(cursor_, reinterpret_cast<unsigned char*>(data), count);
}

void EncipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text) {
    TextCipherStream(schedule, engine, chained, true).Run(text.data(), text.size());
}

void DecipherText(KeySchedule& schedule, TextEngine engine, bool chained, std::string& text) {
    TextCipherStream(schedule, engine, chained, false).Run(text.data(), text.size());
}

}  // namespace tw
