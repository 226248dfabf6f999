// The ".cc" parameter file reader: any bytes give a set or a fault; a set
// that was read is written and read back whole (the same count, prompts,
// words and the written values), and written again to the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "current_clamp/parameters.h"
#include "fuzz_check.h"

namespace cc = current_clamp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const cc::cc_file file = cc::parse_cc_file(text);
    if (!file.fault.empty()) return 0;
    FUZZ_CHECK(file.count >= 1 && file.count <= cc::max_params);
    cc::param_vector array{};
    std::string comment;
    cc::apply_cc_file(file, array, comment);
    const std::string written = cc::format_cc_file(array, comment);
    const cc::cc_file again = cc::parse_cc_file(written);
    if (!again.fault.empty()) std::fprintf(stderr, "written file refused: %s\n", again.fault.c_str());
    FUZZ_CHECK(again.fault.empty());
    FUZZ_CHECK(again.count == file.count);
    FUZZ_CHECK(again.comment == file.comment);
    for (int i = 0; i < file.count; ++i) {
        FUZZ_CHECK(again.prompts[i] == file.prompts[i]);
        FUZZ_CHECK(std::isfinite(again.values[i]));
    }
    for (int r = 0; r < cc::scaling_rows; ++r) {
        FUZZ_CHECK(again.row_read[r]);  // the writer writes the whole table
        if (!file.row_read[r]) continue;
        FUZZ_CHECK(again.unitsl[r] == file.unitsl[r] && again.legends[r] == file.legends[r] &&
                   again.sublegends[r] == file.sublegends[r]);
    }
    cc::param_vector array2{};
    std::string comment2;
    cc::apply_cc_file(again, array2, comment2);
    FUZZ_CHECK(cc::format_cc_file(array2, comment2) == written);
    return 0;
}
