// Pixel writes with a raster operation on the 640 x 350 graphics screen.
// Raster operations: 0 replace, 8 AND, 16 OR, 24 exclusive or.
#pragma once

namespace tui {

// One pixel; nothing outside the screen.
void pointf(int x, int y, int color, int orxor);
// Pixels from (x1, y1) towards (x2, y2) by integer stepping; the end point
// is not drawn, so a line whose ends coincide draws nothing.
void line1(int x1, int y1, int x2, int y2, int color, int xor_op);
// Horizontal line on row y from x1 to x2 (either order), clipped.
void horline(int x1, int x2, int y, int color, int mode);
// Vertical line in column x from y1 to y2 (either order), clipped.
void verline(int x, int y1, int y2, int color, int mode);

}  // namespace tui
