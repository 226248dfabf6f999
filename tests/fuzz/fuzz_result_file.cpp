// The result file readers: any bytes are whole records or a message, and the
// record-by-record reader agrees with the whole-file reader.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "current_clamp/result_file.h"
#include "fuzz_check.h"

namespace cc = current_clamp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An in-memory regular file, read through its path like ccresult.arr.
    static const int fd = memfd_create("ccresult.arr", 0);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::vector<cc::record> records;
    std::string error;
    const bool ok = cc::read_records(path, records, error);
    FUZZ_CHECK(ok == (size % cc::record_bytes == 0));
    FUZZ_CHECK(ok ? error.empty() : !error.empty());
    const std::vector<cc::record> whole = cc::read_whole_records(path);
    FUZZ_CHECK(whole.size() == size / cc::record_bytes);
    if (ok) {
        FUZZ_CHECK(records.size() == whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i)
            for (int f = 0; f < cc::record_fields; ++f)
                FUZZ_CHECK(std::memcmp(&records[i][f], &whole[i][f], sizeof(float)) == 0);
    }
    return 0;
}
