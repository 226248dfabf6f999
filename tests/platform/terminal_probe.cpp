// A small program for the terminal front-end's tests: it shows a known text
// or graphics screen through the platform's start-up and writes the code of
// every key it reads to a log file, one a line, until Ctrl+X. Its process id
// goes to LOG.pid. With "endings" (the text screen) some keys end it in
// other ways, to show that each of them gives the terminal back: "e" exit()
// without shutting the display down, "l" the display shut down and a message
// printed, "t" an exception nobody catches, "a" abort(), "s" a write to an
// unmapped address. With "flushing" (the text screen) it empties the
// type-ahead after every key it reads, as the programs' line editor does.
// In every mode "b" sounds the speaker for a moment.
//
// usage: terminal_probe [platform options] text|graphics|mono|endings|flushing LOG
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/system.h"
#include "platform/video.h"

namespace {

void put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    std::uint8_t* cell = platform::text_memory() + y * 160 + x * 2;
    cell[0] = ch;
    cell[1] = attr;
}

void put_text(int x, int y, const std::string& s, std::uint8_t attr) {
    for (std::size_t i = 0; i < s.size(); ++i) put(x + static_cast<int>(i), y, static_cast<std::uint8_t>(s[i]), attr);
}

// Row 0: a title in yellow on blue. Rows 2..6: a double-lined box. Row 8:
// '#' in each of the 16 foreground colours. Row 9: the 8 backgrounds.
// Row 10: CP437 letters and a single-lined box corner. The cursor rests at
// (5, 12) as an underline.
void draw_text_screen() {
    put_text(0, 0, "PROBE", 0x1E);
    put(10, 2, 201, 0x1F);
    for (int x = 11; x < 30; ++x) put(x, 2, 205, 0x1F);
    put(30, 2, 187, 0x1F);
    for (int y = 3; y < 6; ++y) {
        put(10, y, 186, 0x1F);
        for (int x = 11; x < 30; ++x) put(x, y, ' ', 0x1F);
        put(30, y, 186, 0x1F);
    }
    put(10, 6, 200, 0x1F);
    for (int x = 11; x < 30; ++x) put(x, 6, 205, 0x1F);
    put(30, 6, 188, 0x1F);
    put_text(12, 4, "Box", 0x1F);
    for (int i = 0; i < 16; ++i) put(i, 8, '#', static_cast<std::uint8_t>(i));
    for (int i = 0; i < 8; ++i) put(i, 9, ' ', static_cast<std::uint8_t>(i << 4 | 15));
    put(0, 10, 132, 0x07);
    put(1, 10, 230, 0x07);
    put(2, 10, 248, 0x07);
    put(4, 10, 218, 0x07);
    put(5, 10, 196, 0x07);
    put(6, 10, 191, 0x07);
    platform::set_cursor_position(5, 12);
    platform::set_cursor_shape(7, 8);
}

// Left half blue, right half red, a yellow horizontal line across row 175,
// and the word GRAPHICS written through the video BIOS at cell (2, 1).
void draw_graphics_screen() {
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    platform::setfillstyle(platform::SOLID_FILL, 1);
    platform::bar(0, 0, 319, 349);
    platform::setfillstyle(platform::SOLID_FILL, 4);
    platform::bar(320, 0, 639, 349);
    platform::setcolor(14);
    platform::line(0, 175, 639, 175);
    const std::string word = "GRAPHICS";
    for (std::size_t i = 0; i < word.size(); ++i) {
        platform::set_cursor_position(2 + static_cast<int>(i), 1);
        platform::bios_write_char(static_cast<std::uint8_t>(word[i]), 15);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::start(argc, argv, "terminal_probe", "1");
    if (argc != 3) {
        std::fprintf(stderr, "usage: terminal_probe [options] text|graphics|mono|endings|flushing LOG\n");
        return 2;
    }
    const std::string what = argv[1];
    std::FILE* log = std::fopen(argv[2], "w");
    if (!log) return 1;
    if (std::FILE* pid = std::fopen((std::string(argv[2]) + ".pid").c_str(), "w")) {
        std::fprintf(pid, "%d\n", static_cast<int>(getpid()));
        std::fclose(pid);
    }
    if (what == "graphics") {
        draw_graphics_screen();
    } else {
        if (what == "mono") platform::set_video_mode(platform::mode_mono_text);
        draw_text_screen();
    }
    for (;;) {
        const int key = platform::read_key();
        std::fprintf(log, "%d\n", key);
        std::fflush(log);
        if (key == 24) break;
        if (what == "flushing") platform::flush_keys();
        if (key == 'b') {
            platform::speaker_on(1193);
            platform::speaker_off();
        }
        if (what == "endings") switch (key) {
            case 'e':
                std::exit(0);
            case 'l':
                platform::end_display();
                std::printf("\nleaving\n");
                std::exit(1);
            case 't':
                throw std::runtime_error("nobody catches this");
            case 'a':
                std::abort();
            case 's': {
                // An address no program maps; not null, which the
                // sanitizers would report before the fault.
                volatile std::uintptr_t address = 64;
                *reinterpret_cast<volatile int*>(address) = 1;
                break;
            }
            default:
                break;
            }
        if (what != "graphics") {
            char line[32];
            std::snprintf(line, sizeof line, "key %-5d", key);
            put_text(0, 24, line, 0x07);
        }
    }
    std::fclose(log);
    return 0;
}
