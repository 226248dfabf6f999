// The platform options and the choice of front-end, as the pure functions
// that start() applies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/options.h"

using platform::choose_frontend;
using platform::parse_platform_options;

namespace {

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& a : v) s += (s.empty() ? "" : " ") + a;
    return s;
}

TEST(PlatformOptions, ParseBothFormsAndPassTheRestOn) {
    const struct {
        std::vector<std::string> args;
        std::string ui, keys, graphics, rest;
        bool help = false, version = false;
    } cases[] = {
        {{}, "", "", "", ""},
        {{"nafamily"}, "", "", "", "nafamily"},
        {{"--ui=window"}, "window", "", "", ""},
        {{"--ui", "window"}, "window", "", "", ""},
        {{"--ui", "terminal", "base"}, "terminal", "", "", "base"},
        {{"--ui=headless", "--ui=terminal"}, "terminal", "", "", ""},
        {{"--keys=run.keys", "nafamily"}, "", "run.keys", "", "nafamily"},
        {{"--keys", "run.keys"}, "", "run.keys", "", ""},
        {{"--graphics=sixel", "-x", "-"}, "", "", "sixel", "-x -"},
        {{"--graphics", "kitty"}, "", "", "kitty", ""},
        {{"--run", "tonic", "--out=dir", "--ui=headless"}, "headless", "", "", "--run tonic --out=dir"},
        {{"a", "--help", "--bogus"}, "", "", "", "a", true},
        {{"--version", "--bogus"}, "", "", "", "", false, true},
        {{"--"}, "", "", "", "--"},
    };
    for (const auto& c : cases) {
        const auto o = parse_platform_options(c.args, {"--run", "--out"});
        const std::string line = joined(c.args);
        EXPECT_EQ(o.error, "") << line;
        EXPECT_EQ(o.ui, c.ui) << line;
        EXPECT_EQ(o.keys_file, c.keys) << line;
        EXPECT_EQ(o.have_keys, !c.keys.empty()) << line;
        EXPECT_EQ(o.graphics, c.graphics) << line;
        EXPECT_EQ(joined(o.rest), c.rest) << line;
        EXPECT_EQ(o.help, c.help) << line;
        EXPECT_EQ(o.version, c.version) << line;
    }
}

TEST(PlatformOptions, RefuseWithAMessage) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--run=x"}, "unknown option \"--run=x\""},  // not an option of this program
        {{"--ui=tv"}, "unknown user interface \"tv\""},
        {{"--ui", "nafamily"}, "unknown user interface \"nafamily\""},
        {{"--ui"}, "--ui needs a value"},
        {{"--ui="}, "--ui needs a value"},
        {{"--keys="}, "--keys needs a file name"},
        {{"base", "--keys"}, "--keys needs a file name"},
        {{"--graphics=ascii"}, "unknown graphics mode \"ascii\""},
        {{"--bogus", "--help"}, "unknown option \"--bogus\""},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_platform_options(c.args).error, c.message) << joined(c.args);
}

TEST(ChooseFrontend, FollowsTheOptionsThenTheEnvironment) {
    const struct {
        std::vector<std::string> args;
        bool unattended, display, terminal;
        bool window, term, must, standard_input;
    } cases[] = {
        // No options: a window where there is a display, else the terminal,
        // else headless with the keys on standard input.
        {{}, false, true, true, true, true, false, true},
        {{}, false, false, true, false, true, false, true},
        {{}, false, false, false, false, false, false, true},
        // --ui asks for one front-end, which must start.
        {{"--ui=window"}, false, false, false, true, false, true, true},
        {{"--ui=terminal"}, false, true, true, false, true, true, true},
        {{"--ui=headless"}, false, true, true, false, false, false, true},
        // A key script without --ui runs headless; with --ui it drives the
        // front-end asked for.
        {{"--keys=k"}, false, true, true, false, false, false, false},
        {{"--keys=k", "--ui=window"}, false, true, true, true, false, true, false},
        // A batch run needs no display and reads no keys.
        {{}, true, true, true, false, false, false, false},
        {{"--ui=terminal"}, true, true, true, false, true, true, false},
    };
    for (const auto& c : cases) {
        const auto ch = choose_frontend(parse_platform_options(c.args), c.unattended, c.display, c.terminal);
        const std::string line = joined(c.args) + (c.unattended ? " unattended" : "") + (c.display ? " display" : "") +
                                 (c.terminal ? " terminal" : "");
        EXPECT_EQ(ch.try_window, c.window) << line;
        EXPECT_EQ(ch.try_terminal, c.term) << line;
        EXPECT_EQ(ch.must_open, c.must) << line;
        EXPECT_EQ(ch.keys_from_standard_input, c.standard_input) << line;
    }
}

}  // namespace
