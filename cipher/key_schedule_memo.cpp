#include "cipher/key_schedule_memo.h"

#include <algorithm>

#include "cipher/in_place_run.h"
#include "cipher/secret_memory.h"

namespace tw {

struct KeyScheduleMemo::Kept {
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

KeyScheduleMemo::KeyScheduleMemo() = default;
KeyScheduleMemo::KeyScheduleMemo(const KeyScheduleMemo&) {}
KeyScheduleMemo& KeyScheduleMemo::operator=(const KeyScheduleMemo& other) {
    if (this != &other) Clear();
    return *this;
}
KeyScheduleMemo::KeyScheduleMemo(KeyScheduleMemo&&) noexcept = default;
KeyScheduleMemo& KeyScheduleMemo::operator=(KeyScheduleMemo&&) noexcept = default;
KeyScheduleMemo::~KeyScheduleMemo() = default;

void KeyScheduleMemo::Clear() noexcept {
    kept_.reset();
}

void KeyScheduleMemo::Build(KeySchedule& schedule, RandomGenerator& generator,
                            std::string_view password) {
    const std::int32_t modulus = schedule.params.modulus;
    if (kept_ && kept_->hasBuild && kept_->modulus == modulus &&
        kept_->password.view() == password) {
        const KeySchedule& built = kept_->built;
        std::copy(built.table.begin(), built.table.end(), schedule.table.begin());
        schedule.keyChars = built.keyChars;
        schedule.checkString = built.checkString;
        generator.state = kept_->generatorAfter;
        return;
    }
    BuildKeySchedule(schedule, generator, password);
    if (!kept_) kept_ = std::make_unique<Kept>();
    kept_->hasBuild = true;
    kept_->password = password;
    kept_->modulus = modulus;
    kept_->built.params = schedule.params;
    std::copy(schedule.table.begin(), schedule.table.end(), kept_->built.table.begin());
    kept_->built.keyChars = schedule.keyChars;
    kept_->built.checkString = schedule.checkString;
    kept_->generatorAfter = generator.state;
}

std::string KeyScheduleMemo::KeyCheck(const std::int32_t* table) {
    if (kept_ && kept_->checked &&
        std::equal(table, table + kKeyTableSize, kept_->checkedTable.begin())) {
        return kept_->check;
    }
    std::string check = KeyCheckOf(table);
    if (!kept_) kept_ = std::make_unique<Kept>();
    std::copy(table, table + kKeyTableSize, kept_->checkedTable.begin());
    kept_->check = check;
    kept_->checked = true;
    return check;
}

}  // namespace tw
