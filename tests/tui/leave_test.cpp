#include "tui/leave.h"

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/video.h"
#include "tests/support/exit_capture.h"

namespace {

TEST(Leave, PrintsTheMessageOnItsOwnLineAndExitsWithTheStatus) {
    struct leave_case {
        std::string message;
        int mode;
    };
    const leave_case cases[] = {{"Parameter file not found!", 1}, {"", 0}, {"Bye", 7}};
    for (const leave_case& c : cases) {
        const auto r = test_support::run_to_exit([&] { tui::leave(c.message, c.mode); });
        EXPECT_TRUE(r.exited) << c.message;
        EXPECT_EQ(r.status, c.mode) << c.message;
        EXPECT_EQ(r.output, "\n" + c.message + "\n");
    }
}

TEST(Leave, FromAPlotTheScreenIsClearedText) {
    const auto r = test_support::run_to_exit([] {
        int driver = platform::DETECT, mode = 0;
        platform::initgraph(driver, mode, "");
        platform::setcolor(15);
        platform::line(0, 0, 639, 349);
        // Observe the state leave leaves behind from an exit handler.
        std::atexit([] {
            const std::uint8_t* mem = platform::text_memory();
            bool blank = true;
            for (int i = 0; i < platform::text_memory_size; i += 2) blank = blank && mem[i] == ' ';
            std::printf("text=%d open=%d blank=%d cursor=%d,%d\n", platform::video_mode() == platform::mode_colour_text,
                        platform::graphics_open() ? 1 : 0, blank ? 1 : 0, platform::cursor_x(), platform::cursor_y());
        });
        tui::leave("plot over", 1);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "\nplot over\ntext=1 open=0 blank=1 cursor=0,0\n");
}

}  // namespace
