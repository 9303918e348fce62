#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/key_schedule.h"
#include "cipher/random_generator.h"

namespace tw {

// Keeps the last key schedule built and its key check, so that a batch of
// files under one password builds the schedule and hashes it once instead of
// once a file (together about a seventh of the user time of a batch of small
// files). What it hands out is exactly what BuildKeySchedule and KeyCheckOf
// would make.
//
// What it keeps (the password among it) lies in secret memory and goes with
// the memo. A copy starts empty: each copy of a cipher state builds its own.
class KeyScheduleMemo {
  public:
    KeyScheduleMemo();
    KeyScheduleMemo(const KeyScheduleMemo&);
    KeyScheduleMemo& operator=(const KeyScheduleMemo&);
    KeyScheduleMemo(KeyScheduleMemo&&) noexcept;
    KeyScheduleMemo& operator=(KeyScheduleMemo&&) noexcept;
    ~KeyScheduleMemo();

    // As BuildKeySchedule(schedule, generator, password): the table, the key
    // characters, the check string and the generator's state come out the
    // same, taken from the last build when the password and the modulus are
    // the ones it was made with.
    void Build(KeySchedule& schedule, RandomGenerator& generator, std::string_view password);

    // As KeyCheckOf(table); table holds kKeyTableSize entries.
    std::string KeyCheck(const std::int32_t* table);

    // Lets go of what is kept.
    void Clear() noexcept;
    // Whether nothing is kept.
    bool empty() const noexcept { return !kept_; }

  private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

}  // namespace tw
