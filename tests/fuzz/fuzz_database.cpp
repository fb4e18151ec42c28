// PLUME.DAT: any bytes and any seed; a pick reads a whole record or says
// there is none, and never shows more than 70 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generator/thought_database.h"
#include "platform/memory/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    std::uint64_t seed = 0;
    std::memcpy(&seed, data, 8);
    plume::MemoryFileSystem files;
    files.add_file("PLUME.DAT", std::string(reinterpret_cast<const char*>(data) + 8, size - 8));
    plume::ThoughtDatabase database;
    int error = 0;
    std::uint64_t count = 0;
    if (!plume::open_thought_database(files, database, error) || !plume::count_thoughts(database, count, error)) {
        std::abort();
    }
    plume::RandomGenerator random;
    plume::seed_random(random, seed);
    plume::ThoughtRecord thought;
    const plume::PickResult result = plume::pick_thought(database, count, random, thought, error);
    if ((count == 0) != (result == plume::PickResult::NoCompleteRecord) || thought.size() > 70) {
        std::abort();
    }
    return 0;
}
