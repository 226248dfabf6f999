// Test card: every drawing operation of the graphics screen on one screen,
// then a text screen of boxes and colours. A key moves on to the next screen;
// the second key ends the program. Tests save both screens headless and
// compare them with reference images.
#include <cstdio>
#include <string>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"

using namespace platform;

namespace {

void label(int x, int y, const char* text, int colour = 7) {
    setcolor(colour);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    outtextxy(x, y, text);
}

void line_styles() {
    label(8, 24, "Line styles, normal and thick");
    const char* names[] = {"solid", "dotted", "center", "dashed", "userbit"};
    for (int style = SOLID_LINE; style <= USERBIT_LINE; ++style) {
        const int y = 38 + style * 10;
        label(8, y - 3, names[style], 7);
        setcolor(14);
        setlinestyle(style, 0xF0A5, NORM_WIDTH);
        line(72, y, 160, y);
        setlinestyle(style, 0xF0A5, THICK_WIDTH);
        line(170, y, 258, y);
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    // A fan of lines in every octant.
    setcolor(11);
    for (int k = 0; k < 16; ++k) {
        static const int dx[] = {30, 30, 30, 15, 0, -15, -30, -30, -30, -30, -30, -15, 0, 15, 30, 30};
        static const int dy[] = {0, 10, 25, 30, 30, 30, 25, 10, 0, -10, -25, -30, -30, -30, -25, -10};
        line(300, 60, 300 + dx[k], 60 + dy[k]);
    }
}

void write_modes() {
    label(8, 94, "Copy and XOR");
    setfillstyle(SOLID_FILL, 4);
    bar(8, 106, 128, 146);
    setcolor(15);
    setwritemode(COPY_PUT);
    line(8, 112, 258, 112);
    setwritemode(XOR_PUT);
    setcolor(6);
    line(8, 126, 258, 126);
    rectangle(100, 100, 200, 140);
    line(8, 140, 258, 140);
    line(8, 140, 258, 140);  // twice: gone again
    setwritemode(COPY_PUT);
}

void fills_and_shapes() {
    label(336, 24, "Fills, polygons, ellipses");
    setcolor(15);
    setfillstyle(SOLID_FILL, 2);
    bar(336, 38, 376, 78);
    setfillstyle(EMPTY_FILL, 2);
    bar(346, 48, 366, 68);
    setcolor(13);
    setfillstyle(SOLID_FILL, 5);
    const int star[] = {430, 36, 442, 78, 408, 52, 452, 52, 418, 78};
    fillpoly(5, star);
    setcolor(10);
    const int zigzag[] = {470, 40, 490, 76, 510, 40, 530, 76, 550, 40};
    drawpoly(5, zigzag);
    setcolor(9);
    setfillstyle(SOLID_FILL, 1);
    fillellipse(600, 58, 30, 20);
    setcolor(12);
    circle(370, 120, 30);
    setcolor(14);
    ellipse(460, 120, 0, 360, 50, 20);
    ellipse(460, 120, 45, 135, 40, 34);
    ellipse(460, 120, 225, 315, 40, 34);
    setcolor(3);
    ellipse(590, 120, 0, 90, 36, 30);
    ellipse(590, 120, 180, 270, 36, 30);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    ellipse(590, 120, 90, 180, 26, 20);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    // Shapes that reach far beyond the screen are clipped.
    setcolor(8);
    line(-100000, 292, 100000, 296);
}

void text_in_both_directions() {
    label(8, 160, "Text, sizes 1 to 3");
    setcolor(15);
    for (int size = 1; size <= 3; ++size) {
        settextstyle(DEFAULT_FONT, HORIZ_DIR, size);
        settextjustify(LEFT_TEXT, TOP_TEXT);
        outtextxy(8, 174 + (size - 1) * 8 * (size + 1) / 2 + (size - 1) * 4, "Size " + std::to_string(size));
    }
    setcolor(10);
    for (int size = 1; size <= 3; ++size) {
        settextstyle(DEFAULT_FONT, VERT_DIR, size);
        settextjustify(CENTER_TEXT, BOTTOM_TEXT);
        outtextxy(160 + size * (size + 5) * 4, 286, "Up " + std::to_string(size));
    }
    // Justification marks: the text's reference point is the red pixel.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    const int hs[] = {LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT}, vs[] = {TOP_TEXT, CENTER_TEXT, BOTTOM_TEXT};
    for (int i = 0; i < 3; ++i) {
        setcolor(7);
        settextjustify(hs[i], vs[i]);
        outtextxy(300, 190 + i * 16, "just");
        putpixel(300, 190 + i * 16, 12);
    }
}

void glyph_table() {
    label(368, 208, "CP437 in 8 x 14 cells");
    for (int c = 0; c < 256; ++c) {
        set_cursor_position(46 + c % 32, 16 + c / 32);
        bios_write_char(static_cast<std::uint8_t>(c), 15);
    }
}

void colour_bars() {
    for (int c = 0; c < 16; ++c) {
        setfillstyle(SOLID_FILL, c);
        bar(8 + c * 20, 300, 24 + c * 20, 340);
        setcolor(c == 15 ? 0 : 15);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        rectangle(8 + c * 20, 300, 24 + c * 20, 340);
    }
}

void graphics_card() {
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    if (driver < 0) {
        std::fprintf(stderr, "testcard: %s\n", grapherrormsg(graphresult()));
        std::exit(1);
    }
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtextxy(320, 2, "PLATFORM TEST CARD");
    line_styles();
    write_modes();
    fills_and_shapes();
    text_in_both_directions();
    glyph_table();
    colour_bars();
    setcolor(15);
    rectangle(0, 0, getmaxx(), getmaxy());
}

void put_text(int x, int y, const std::string& s, std::uint8_t attr) {
    for (std::size_t i = 0; i < s.size() && x + static_cast<int>(i) < text_columns; ++i) {
        set_cursor_position(x + static_cast<int>(i), y);
        bios_write_char(static_cast<std::uint8_t>(s[i]), attr);
    }
}

void frame(int left, int top, int right, int bottom, bool double_lines, std::uint8_t attr) {
    const std::uint8_t h = double_lines ? 205 : 196, v = double_lines ? 186 : 179;
    const std::uint8_t tl = double_lines ? 201 : 218, tr = double_lines ? 187 : 191;
    const std::uint8_t bl = double_lines ? 200 : 192, br = double_lines ? 188 : 217;
    std::uint8_t* mem = text_memory();
    auto cell = [&](int x, int y, std::uint8_t ch) {
        mem[y * 160 + x * 2] = ch;
        mem[y * 160 + x * 2 + 1] = attr;
    };
    for (int x = left + 1; x < right; ++x) {
        cell(x, top, h);
        cell(x, bottom, h);
    }
    for (int y = top + 1; y < bottom; ++y) {
        cell(left, y, v);
        cell(right, y, v);
    }
    cell(left, top, tl);
    cell(right, top, tr);
    cell(left, bottom, bl);
    cell(right, bottom, br);
}

void text_card() {
    set_video_mode(mode_colour_text);
    bios_blank_window(0, 0, 24, 79, 0x17);
    frame(0, 0, 79, 24, true, 0x1F);
    put_text(30, 0, " TEXT SCREEN CARD ", 0x1E);
    // Every foreground on every background.
    put_text(3, 2, "Attributes: foreground 0..15 on background 0..7", 0x17);
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
            put_text(3 + fg * 3, 4 + bg, " " + std::string(1, "0123456789ABCDEF"[fg]) + " ",
                     static_cast<std::uint8_t>(bg << 4 | fg));
    frame(52, 3, 76, 12, false, 0x1B);
    put_text(54, 5, "single frame", 0x1B);
    bios_blank_window(7, 54, 10, 74, 0x60);
    put_text(55, 8, "blanked window", 0x6E);
    frame(2, 14, 77, 22, true, 0x1A);
    for (int c = 0; c < 256; ++c) {
        const int x = 4 + c % 64, y = 16 + c / 64;
        text_memory()[y * 160 + x * 2] = static_cast<std::uint8_t>(c);
        text_memory()[y * 160 + x * 2 + 1] = 0x1F;
    }
    put_text(4, 21, "Press a key to end.", 0x17);
    set_cursor_position(23, 21);
    set_cursor_shape(7, 8);
}

}  // namespace

int main(int argc, char** argv) {
    start(argc, argv, "testcard", "1.0");
    graphics_card();
    read_key();
    closegraph();
    text_card();
    read_key();
    end_display();
    return 0;
}
