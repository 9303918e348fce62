#pragma once

#include <cstddef>
#include <string_view>

#include "text/sha256.h"

namespace tw {

// HMAC-SHA-256 (RFC 2104) over a message given in pieces, under a key of any
// length. The hash states, which stand for the key once it is taken in, live
// in secret memory and are wiped when the object goes.
class HmacSha256 {
  public:
    explicit HmacSha256(std::string_view key, Sha256Path path = FastestSha256Path());
    ~HmacSha256();
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;

    void Update(std::string_view piece);
    // The code of everything given so far; call once.
    Sha256Digest Final();

  private:
    struct State;
    State* state_;
};

}  // namespace tw
