#include "plot/transform.h"

#include "platform/graphics.h"

namespace plot {

float maxx = platform::graphics_width - 1;
float maxy = platform::graphics_height - 1;
float xscale = 1, xoffset = 0, yscale = -1, yoffset = 0;

}  // namespace plot
