#include "cli/mac_command.h"

#include <atomic>
#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/password_options.h"
#include "cli/pieces_behind.h"
#include "cli/text_filter_support.h"
#include "text/mac.h"
#include "text/mac_block.h"

namespace tw::cli {

std::string_view MacCommand::Summary() const {
    return "seal standard input with a message authentication code";
}

std::string MacCommand::Help() const {
    PasswordOptions password;
    OptionParser parser;
    DeclareMacOptions(parser, password);
    return std::string(
               "Usage: tarnwheel-cli mac [OPTION]...\n"
               "Reads all of standard input and writes it to standard output unchanged,\n"
               "inside a MAC block whose last line carries a code of decimal digits that\n"
               "depends on every byte of the text and on the password. An empty password\n"
               "seals with the program's fixed fallback key. Empty input is refused.\n"
               "\n") +
           parser.OptionsHelp() +
           "Without any of them the password is asked for on the terminal, twice,\n"
           "without echo.\n"
           "\n" +
           kExitStatusHelp;
}

int MacCommand::Run(const std::vector<std::string>& args, Io& io) {
    PasswordOptions password;
    Session session;
    if (const auto stop = StartMacCommand(args, io, Name(), password, session)) return *stop;

    // The message goes out as it comes in, block by block, and the code
    // follows it, so memory stays the same however long the message. Only the
    // first block is read before the password, to refuse an empty input. The
    // code is worked out on a thread of its own, and the blocks are written
    // on another, each a few blocks behind the reading, so each block stays as
    // it is until both have taken it. The code, the slowest of the three, then
    // sets the pace, with blocks enough in hand that it never waits for the
    // pipes.
    InputBlocks blocks(kStreamBlocks, kStreamBlock);
    std::size_t n = ReadInputBlock(io, blocks[0], kStreamBlock);
    if (n == 0) {
        // A block around nothing could never be checked: the check finds no
        // message in it.
        io.err << kProgramName << " " << Name()
               << ": the input is empty; there is nothing to seal\n";
        return kExitSkipped;
    }
    // A message that holds a marker of the block could never be checked. The
    // first block is looked at before anything is written; a marker further on
    // stops the output before the code, so no block that claims a code is
    // ever written around it. A marker split between two reads is looked for
    // where they meet: the last bytes of the message so far and the first of
    // the next block, each fewer than the longest marker.
    constexpr std::size_t kCarry = kMacHeader.size() - 1;
    std::string tail;
    std::string seam;
    auto refused = [&](std::string_view piece) {
        seam.assign(tail);
        seam.append(piece.substr(0, kCarry));
        std::optional<std::string> refusal = MacSealRefusal(seam);
        if (!refusal) refusal = MacSealRefusal(piece);
        if (refusal) io.err << kProgramName << " " << Name() << ": " << *refusal << "\n";
        if (piece.size() >= kCarry) {
            tail.assign(piece.substr(piece.size() - kCarry));
        } else {
            tail.append(piece);
            if (tail.size() > kCarry) tail.erase(0, tail.size() - kCarry);
        }
        return refusal.has_value();
    };
    if (refused(std::string_view(blocks[0], n))) return kExitSkipped;
    OptionPasswordRequest request(password, /*confirm=*/true, io, session.context);
    MacStream code(PrepareMacKey(session, request));
    if (request.refusal()) return ReportUsageError(io, Name(), *request.refusal());

    io.out << kMacHeader << kMacLineBreak;
    std::atomic<bool> failed = false;
    // Each block after the first is looked at for a marker on the thread
    // that writes it, just before: this thread then only reads.
    std::atomic<bool> refusedLater = false;
    {
        PiecesBehind hashed([&code](std::string_view piece) { code.Update(piece); });
        std::size_t looked = 0;
        PiecesBehind written([&](std::string_view piece) {
            if (failed || refusedLater) return;
            if (looked++ > 0 && refused(piece)) {
                refusedLater = true;
                return;
            }
            if (!io.out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
                failed = true;
            }
        });
        for (std::size_t k = 0;; ++k) {
            const std::string_view piece(blocks[k % kStreamBlocks], n);
            hashed.Add(piece);
            written.Add(piece);
            if (n < kStreamBlock || failed || refusedLater) break;
            // The next block's buffer is free once the code and the output
            // have taken what it held before.
            hashed.WaitUntilPending(kStreamBlocks - 1);
            written.WaitUntilPending(kStreamBlocks - 1);
            n = ReadInputBlock(io, blocks[(k + 1) % kStreamBlocks], kStreamBlock);
        }
    }
    if (refusedLater) return OutputWritten(io, Name()) ? kExitSkipped : kExitIoError;
    io.out << kMacLineBreak << kMacCodeMarker << code.Code() << kMacEndMarker;
    return OutputWritten(io, Name()) ? kExitOk : kExitIoError;
}

}  // namespace tw::cli
