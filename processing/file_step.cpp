#include "processing/file_step.h"

#include "cipher/format_detection.h"
#include "files/file_status.h"

namespace tw {

EncodingFormat FormatForEngine(std::uint8_t engine) {
    return engine == kEngineText || engine == kEngineVavezodav ? EncodingFormat::Ascii
                                                               : EncodingFormat::Binary;
}

FileOutcome ProcessListedFile(Session& session, const std::string& path,
                              const std::function<void()>& shown) {
    using Kind = FileOutcome::Kind;
    ProcessingContext& context = session.context;
    FileOutcome outcome;
    if (!StatusOf(path).IsFile()) return outcome;

    context.currentFile = path;
    DetectEncodingFormat(context, path);
    if (shown) shown();
    const bool encrypted = context.encodingFormat != EncodingFormat::Nonencoded;
    if (encrypted == context.IsEncrypt()) {
        outcome.kind = Kind::InWantedState;
        return outcome;
    }
    if (context.IsEncrypt()) context.encodingFormat = FormatForEngine(session.settings.engine);

    if (auto refusal = ProcessFile(session)) {
        outcome.kind = Kind::Refused;
        outcome.refusal = std::move(*refusal);
        return outcome;
    }

    context.currentFile = path;
    outcome.renamed = RenameProcessedFile(session);
    outcome.kind = outcome.renamed.succeeded ? Kind::Done : Kind::KeptName;
    return outcome;
}

}  // namespace tw
