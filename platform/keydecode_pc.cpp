// Unicode to CP437, for the characters the front-ends receive.
#include "platform/keydecode_pc.h"

#include "platform/cp437.h"

namespace platform {

int cp437_from_unicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    if (c < 0x20 || c == 0x7F) return 0;
    for (int code = 128; code < 256; ++code)
        if (cp437_unicode[code] == c) return code;
    // The graphic symbols of codes 1..31 and 127, for text pasted from a
    // screen of ours.
    for (int code = 1; code < 32; ++code)
        if (cp437_unicode[code] == c) return code;
    if (cp437_unicode[127] == c) return 127;
    return 0;
}

}  // namespace platform
