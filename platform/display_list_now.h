// The display list's recording, done at once: display_list_calls.cpp keeps
// the recording calls of the graphics layer (display_list.h) in order and
// makes them here when the list is read, so that a picture whose list nobody
// reads before it is cleared does not pay for building one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

struct coloured_line;  // graphics.h
struct draw_op;        // display_list.h

namespace display_list {

// The calls of display_list.h, each in the current attributes, made now.
namespace now {
void clear();
void add_line(long long x1, long long y1, long long x2, long long y2);
void add_plain_lines(const coloured_line* lines, std::size_t count);
void add_polyline(int n, const int* points);
void add_rectangle(int left, int top, int right, int bottom);
void add_bar(int left, int top, int right, int bottom);
void add_polygon(int n, const int* points);
void add_ellipse(int x, int y, int start_angle, int end_angle, int xradius, int yradius, bool filled);
void add_pixel(int x, int y, int colour, int op);
void add_text(int x, int y, std::string_view text);
void add_cell_blank(int top, int left, int bottom, int right, int colour);
void add_cell_char(int column, int row, std::uint8_t character, int colour, bool exclusive_or);
// The operations recorded so far (the calls still kept come after them),
// their size as display_list_bytes counts it, and the operation add_text
// would record in the current attributes.
std::span<const draw_op> recorded_ops();
std::size_t recorded_bytes();
bool recorded_complete();  // display_list_complete of what is recorded
// At most how much the list can grow by recording so many lines, other
// calls, points of polylines and polygons, and characters.
std::size_t growth_bound(std::size_t lines, std::size_t calls, std::size_t points, std::size_t chars);
draw_op text_op(int x, int y, std::size_t count);
// Whether add_bar of these corners covers the whole screen, so that the
// picture before it is dropped.
bool fills_the_screen(int left, int top, int right, int bottom);
}  // namespace now

// Every call kept so far made now, in order, each in the attributes it was
// made in (the current ones back afterwards); or all of them dropped.
void make_deferred_calls();
void drop_deferred_calls();

}  // namespace display_list

}  // namespace platform
