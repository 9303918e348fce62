/*
 * Remembers one key schedule and one key check for all copies of a memo. Build and KeyCheck work
 * alike: each compares its input with what is kept under the mutex, computes on a miss with the
 * mutex released, then locks again and replaces what was kept. The two results are independent, so
 * either may be present without the other.
 */
#include "cipher/key_schedule_memo.h"

#include <algorithm>
#include <mutex>

#include "cipher/in_place_run.h"
#include "cipher/secret_memory.h"

namespace tw {

struct KeyScheduleMemo::Kept {
    // Stays false when KeyCheck made this object first, so the unfilled build fields are not taken
    // for a result.
    bool hasBuild = false;
    SecretString password;
    std::int32_t modulus = 0;
    KeySchedule built;
    std::uint32_t generatorAfter = 0;
    // The key check of the table last asked about, and that table.
    bool checked = false;
    SecretArray<std::int32_t, kKeyTableSize> checkedTable;
    std::string check;
};

struct KeyScheduleMemo::Shared {
    std::mutex mutex;
    std::unique_ptr<Kept> kept;
};

KeyScheduleMemo::KeyScheduleMemo() : shared_(std::make_shared<Shared>()) {}

void KeyScheduleMemo::Clear() noexcept {
    // Outlives the lock below, so the secrets are destroyed after the mutex is released.
    std::unique_ptr<Kept> gone;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        gone.swap(shared_->kept);
    }
}

bool KeyScheduleMemo::empty() const noexcept {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->kept;
}

void KeyScheduleMemo::Build(KeySchedule& schedule, RandomGenerator& generator,
                            std::string_view password) {
    const std::int32_t modulus = schedule.params.modulus;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        const Kept* kept = shared_->kept.get();
        // The modulus must match too: the same password gives another table under another one.
        if (kept && kept->hasBuild && kept->modulus == modulus &&
            kept->password.view() == password) {
            std::copy(kept->built.table.begin(), kept->built.table.end(), schedule.table.begin());
            schedule.keyChars = kept->built.keyChars;
            schedule.checkString = kept->built.checkString;
            // A hit makes no draws, so the generator is moved to where they would have left it.
            generator.state = kept->generatorAfter;
            return;
        }
    }
    // Built without the memo held, which other threads want meanwhile.
    BuildKeySchedule(schedule, generator, password);
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::unique_ptr<Kept>& kept = shared_->kept;
    // Checked afresh, since another thread may have stored or cleared meanwhile; the last build to
    // finish is kept.
    if (!kept) kept = std::make_unique<Kept>();
    kept->hasBuild = true;
    kept->password = password;
    kept->modulus = modulus;
    kept->built.params = schedule.params;
    std::copy(schedule.table.begin(), schedule.table.end(), kept->built.table.begin());
    kept->built.keyChars = schedule.keyChars;
    kept->built.checkString = schedule.checkString;
    kept->generatorAfter = generator.state;
}

std::string KeyScheduleMemo::KeyCheck(const std::int32_t* table) {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        const Kept* kept = shared_->kept.get();
        // Compares contents, not addresses, because a table can be rewritten in place.
        if (kept && kept->checked &&
            std::equal(table, table + kKeyTableSize, kept->checkedTable.begin())) {
            return kept->check;
        }
    }
    std::string check = KeyCheckOf(table);
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::unique_ptr<Kept>& kept = shared_->kept;
    if (!kept) kept = std::make_unique<Kept>();
    std::copy(table, table + kKeyTableSize, kept->checkedTable.begin());
    kept->check = check;
    kept->checked = true;
    return check;
}

}  // namespace tw
