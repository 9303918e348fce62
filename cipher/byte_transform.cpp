/*
 * Maps a member, mode, direction and path to a pointer to one compiled transform, so those choices
 * are settled before the byte loop runs. Run-time values are branched into template arguments
 * first, then On picks the portable or AVX2 instance.
 */
#include "cipher/byte_transform.h"

#include "cipher/byte_transform_avx2.h"

namespace tw {

namespace {

template <class M, bool Chained, Direction D>
TransformFunction On(TransformPath path) {
    // Links in builds without AVX2 too, where avx2::Transform is defined as a forward to
    // TransformBytes.
    if (path == TransformPath::Avx2) return &avx2::Transform<M, Chained, D>;
    return &TransformBytes<M, Chained, D>;
}

}  // namespace

bool TransformPathAvailable(TransformPath path) {
    return path == TransformPath::Portable || avx2::Supported();
}

TransformPath FastestTransformPath() {
    // A function-local static: initialised once, even when several threads arrive together.
    static const TransformPath fastest =
        avx2::Supported() ? TransformPath::Avx2 : TransformPath::Portable;
    return fastest;
}

template <class M>
TransformFunction SelectTransform(bool chained, Direction direction, TransformPath path) {
    // An unavailable path falls back to Portable, so AVX2 code is not handed to a processor
    // lacking it.
    if (!TransformPathAvailable(path)) path = TransformPath::Portable;
    if (chained) {
        return direction == Direction::Encrypt ? On<M, true, Direction::Encrypt>(path)
                                               : On<M, true, Direction::Decrypt>(path);
    }
    return direction == Direction::Encrypt ? On<M, false, Direction::Encrypt>(path)
                                           : On<M, false, Direction::Decrypt>(path);
}

template <class M>
TransformFunction SelectTransform(bool chained, Direction direction) {
    return SelectTransform<M>(chained, direction, FastestTransformPath());
}

// The template bodies live in this source file, so a new member needs a line here for each
// overload or its callers fail to link.
template TransformFunction SelectTransform<BinaryMember>(bool, Direction, TransformPath);
template TransformFunction SelectTransform<TextMember>(bool, Direction, TransformPath);
template TransformFunction SelectTransform<VavezodavMember>(bool, Direction, TransformPath);
template TransformFunction SelectTransform<BinaryMember>(bool, Direction);
template TransformFunction SelectTransform<TextMember>(bool, Direction);
template TransformFunction SelectTransform<VavezodavMember>(bool, Direction);

}  // namespace tw
