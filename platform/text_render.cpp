#include "platform/text_render.h"

namespace platform {

text_cell_look look_of_attribute(std::uint8_t attr, bool mono) {
    if (!mono) return {attribute_foreground(attr), attribute_background(attr), false};
    if ((attr & 0x77) == 0x70) return {0, 7, false};
    if ((attr & 0x77) == 0) return {0, 0, false};
    return {(attr & 8) ? 15 : 7, 0, (attr & 7) == 1};
}

}  // namespace platform
