#include "voltage_clamp/readparm.h"

#include "tui/file_chooser.h"
#include "tui/screen.h"

namespace voltage_clamp {

namespace {
// The entry chosen last time, so the chooser reopens on it.
std::int16_t last_choice = 0;
}  // namespace

std::string readparm(const std::string& pattern) {
    tui::filebox fb;
    fb.x = 50;
    fb.y = 1;
    fb.rows = 6;
    fb.columns = 22;
    fb.mode = last_choice;
    fb.fore_color = tui::back_global;  // shown inverted
    fb.back_color = tui::txtcolor;
    fb.multiples = 0;
    fb.pathchange = 0;
    fb.tempchange = 0;
    fb.path = "";
    fb.skeleton = pattern;
    auto listing = tui::new_file_name(fb);
    if (!listing) return "";
    last_choice = fb.mode;
    // Host file names are not limited to the 8 characters of a DOS name: the
    // name is returned whole, so that the file can be opened again.
    return fb.name;
}

}  // namespace voltage_clamp
