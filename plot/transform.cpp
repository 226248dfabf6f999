#include "plot/transform.h"

#include "platform/graphics.h"

namespace plot {

world_transform world;
static_assert(world_transform{}.maxx == platform::graphics_width - 1 &&
              world_transform{}.maxy == platform::graphics_height - 1);

}  // namespace plot
