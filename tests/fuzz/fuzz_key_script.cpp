// The key-script parser: any bytes give items or a message naming the line;
// every item is a key code of the PC keyboard or a directive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::script_item> items;
    std::string error;
    if (!platform::parse_key_script(text, "fuzz.keys", items, error)) {
        FUZZ_CHECK(error.find("fuzz.keys") != std::string::npos);
        return 0;
    }
    for (const platform::script_item& item : items) {
        FUZZ_CHECK(item.line >= 1);
        if (item.kind == platform::script_item::key || item.kind == platform::script_item::poll)
            FUZZ_CHECK(item.code > 0 && item.code < 512);
        if (item.kind == platform::script_item::poll) FUZZ_CHECK(item.polls >= 0);
        if (item.kind == platform::script_item::shot || item.kind == platform::script_item::text)
            FUZZ_CHECK(!item.file.empty());
    }
    return 0;
}
