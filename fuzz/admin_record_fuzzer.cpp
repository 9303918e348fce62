// The administrator record, whatever bytes it holds.

#include <sodium.h>
#include <unistd.h>

#include "fuzz/fuzz_input.h"
#include "settings/admin_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = tw::fuzz::MemoryFile("tarnwadm.rec", data, size);
    if (fd < 0) return 0;
    std::string stored;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (!tw::ReadAdminRecord(path, stored)) __builtin_trap();
    // The stored text is the record up to its first NUL, within the most a
    // record is read to (twice the longest hash), no more.
    const std::string_view input =
        tw::fuzz::Bytes(data, size).substr(0, 2 * crypto_pwhash_STRBYTES);
    if (stored != input.substr(0, input.find('\0'))) __builtin_trap();
    // Comparing an entry with it must refuse what is no hash. A hash with the
    // limits the program writes is checked too; other limits would only make
    // each run slow, not reach other code.
    if (stored.rfind("$argon2", 0) != 0 ||
        crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0) {
        const bool matches = tw::AdminPasswordMatches(stored, "pelto");
        if (matches && stored.rfind("$argon2", 0) != 0) __builtin_trap();
    }
    close(fd);
    return 0;
}
