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
// What it keeps (the password among it) lies in secret memory. Copies share
// it, from any thread: the copies of a cipher state that a batch's threads
// work on keep one schedule between them, not one each, since every block of
// secret memory is mapped with a guard page of its own.
class KeyScheduleMemo {
  public:
    KeyScheduleMemo();
    // A moved memo is shared, as a copied one: none is ever without its
    // shared part.
    KeyScheduleMemo(const KeyScheduleMemo&) = default;
    KeyScheduleMemo& operator=(const KeyScheduleMemo&) = default;
    KeyScheduleMemo(KeyScheduleMemo&& other) noexcept : shared_(other.shared_) {}
    KeyScheduleMemo& operator=(KeyScheduleMemo&& other) noexcept {
        shared_ = other.shared_;
        return *this;
    }

    // As BuildKeySchedule(schedule, generator, password): the table, the key
    // characters, the check string and the generator's state come out the
    // same, taken from the last build when the password and the modulus are
    // the ones it was made with.
    void Build(KeySchedule& schedule, RandomGenerator& generator, std::string_view password);

    // As KeyCheckOf(table); table holds kKeyTableSize entries.
    std::string KeyCheck(const std::int32_t* table);

    // Lets go of what is kept, for every copy.
    void Clear() noexcept;
    // Whether nothing is kept.
    bool empty() const noexcept;

  private:
    struct Kept;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tw
