/*
 * Converts between the program's bytes and Qt's UTF-16 widget text, and measures the one in terms
 * of the other. The converters turn CR LF into a single break character and back; ByteLength and
 * CharPositionOfByte walk the text with CharBytes and build no bytes. CharBytes must therefore
 * count exactly what WidgetTextToBytes writes, or byte offsets drift away from widget positions.
 */
#include "gui/editor_bytes.h"

#include <QStringDecoder>
#include <utility>

#include "ui/editor_file_text.h"

namespace tw::gui {

using desktop::TextEncoding;

namespace {

bool IsBreak(QChar c) {
    return c == u'\n' || c == QChar::ParagraphSeparator;
}

// Bytes of the character at text[i]; sets *units to the UTF-16 units it takes.
int CharBytes(QStringView text, qsizetype i, TextEncoding encoding, int* units) {
    const QChar c = text[i];
    *units = 1;
    if (IsBreak(c)) return 2;
    // A surrogate pair counts as two single bytes here, matching the two question marks
    // WidgetTextToBytes writes for it.
    if (encoding == TextEncoding::Latin1) return 1;
    const char16_t u = c.unicode();
    if (u < 0x80) return 1;
    if (u < 0x800) return 2;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return 4;
    }
    return 3;  // also a lone surrogate, which is written as U+FFFD
}

}  // namespace

QString ProgramText(const std::string& bytes) {
    return tw::EncodingFor(bytes) == TextEncoding::Utf8
               ? QString::fromStdString(bytes)
               : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

QString WithWidgetLineBreaks(QString text) {
    // Pairs go first; if lone CRs were replaced first, each CR LF would become two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString BytesToWidgetText(const std::string& bytes, TextEncoding encoding) {
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    QString text;
    if (encoding == TextEncoding::Latin1) {
        text = QString::fromLatin1(view);
    } else {
        // Keep a byte-order mark as a character, so it is written back.
        QStringDecoder decoder(
            QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        text = decoder(view);
    }
    return WithWidgetLineBreaks(std::move(text));
}

std::string WidgetTextToBytes(QStringView text, TextEncoding encoding) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 16);
    qsizetype start = 0;
    // Encode each run between line breaks at once; breaks become CR LF.
    auto flush = [&](qsizetype end) {
        // Two breaks in a row, or one at either end, leave an empty run.
        if (end <= start) return;
        const QStringView run = text.sliced(start, end - start);
        if (encoding == TextEncoding::Latin1) {
            for (QChar c : run) bytes.push_back(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
        } else {
            const QByteArray utf8 = run.toUtf8();
            bytes.append(utf8.constData(), std::size_t(utf8.size()));
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsBreak(text[i])) {
            flush(i);
            bytes.append("\r\n");
            start = i + 1;
        }
    }
    flush(text.size());
    return bytes;
}

std::int64_t ByteLength(QStringView text, TextEncoding encoding) {
    std::int64_t total = 0;
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        total += CharBytes(text, i, encoding, &units);
        i += units;
    }
    return total;
}

qsizetype CharPositionOfByte(QStringView text, std::int64_t offset, TextEncoding encoding,
                             bool roundUp) {
    std::int64_t at = 0;
    for (qsizetype i = 0; i < text.size();) {
        // Also ends at once for an offset of zero or less; one past the last byte runs out of the
        // loop and gives text.size().
        if (at >= offset) return i;
        int units = 1;
        const int bytes = CharBytes(text, i, encoding, &units);
        // The offset lies inside this character. For a, a break and b the bytes are a CR LF b, so
        // offset 2 falls between CR and LF and gives 1, or 2 when rounding up.
        if (at + bytes > offset) return roundUp ? i + units : i;
        at += bytes;
        i += units;
    }
    return text.size();
}

}  // namespace tw::gui
