// The ".vc" parameter file reader: any bytes give a set or a message; a set
// that was read is written and read back to the same set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "voltage_clamp/parameters.h"

namespace vc = voltage_clamp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vc::parameter_file file;
    std::string error;
    if (!vc::parse_parameter_file(text, file, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    std::string comment;
    vc::protocol_vector stim{};
    vc::apply_parameter_file(file, comment, stim);
    const std::string written = vc::format_parameter_file(comment, stim);
    vc::parameter_file again;
    FUZZ_CHECK(vc::parse_parameter_file(written, again, error));
    FUZZ_CHECK(again.count == file.count && again.protocol_size == file.protocol_size);
    vc::apply_parameter_file(again, comment, stim);
    const std::string rewritten = vc::format_parameter_file(comment, stim);
    if (rewritten != written) {
        std::size_t at = 0;
        while (at < written.size() && at < rewritten.size() && written[at] == rewritten[at]) ++at;
        const std::size_t from = at > 40 ? at - 40 : 0;
        std::fprintf(stderr, "written again differs at byte %zu:\n", at);
        std::fwrite(written.data() + from, 1, std::min<std::size_t>(80, written.size() - from), stderr);
        std::fprintf(stderr, "\n---\n");
        std::fwrite(rewritten.data() + from, 1, std::min<std::size_t>(80, rewritten.size() - from), stderr);
        std::fprintf(stderr, "\n");
    }
    FUZZ_CHECK(rewritten == written);
    return 0;
}
