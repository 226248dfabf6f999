// The screen's extent and the world-to-screen transform of the current
// graph, shared by the device layer (which sets them) and the metafile
// writer (which maps world points to its VDC with them).
#pragma once

namespace plot {

// Screen limits (largest pixel coordinates) and world-to-screen transform:
// a world point (x, y) is drawn at (x * xscale + xoffset, y * yscale + yoffset).
struct world_transform {
    float maxx = 639, maxy = 349;
    float xscale = 1, xoffset = 0, yscale = -1, yoffset = 0;
};
extern world_transform world;

}  // namespace plot
