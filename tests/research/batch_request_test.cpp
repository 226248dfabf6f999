// The program options of batch runs and sweeps: ranges, bad input, the grid
// of points and the command lines that run them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "research/batch_request.h"

using namespace research;

namespace {

bool parse(std::vector<std::string> words, request& r, std::string& error) {
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> rest;
    return parse_request(static_cast<int>(words.size()), argv.data(), r, rest, error);
}

TEST(Ranges, BothEndsIncludedAndTheEndWithinARoundingOfAStep) {
    struct range_case {
        const char* text;
        std::vector<double> values;
    };
    const range_case cases[] = {
        {"0:1:0.25", {0, 0.25, 0.5, 0.75, 1}},
        {"0:0.3:0.1", {0, 0.1, 0.2, 0.30000000000000004}},  // 0.3 / 0.1 falls a rounding short of 3
        {"0:1:0.3", {0, 0.3, 0.6, 0.8999999999999999}},     // 1 is not within a rounding of a step
        {"1:0:-0.5", {1, 0.5, 0}},
        {"-60:40:10", {-60, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40}},
        {"5:5:1", {5}},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<double> values;
        std::string error;
        ASSERT_TRUE(parse_range(c.text, values, error)) << error;
        ASSERT_EQ(values.size(), c.values.size());
        for (std::size_t k = 0; k < values.size(); ++k) EXPECT_DOUBLE_EQ(values[k], c.values[k]);
    }
    std::vector<double> fi;
    std::string error;
    ASSERT_TRUE(parse_range("0:1:0.05", fi, error));
    EXPECT_EQ(fi.size(), 21u);
    EXPECT_EQ(value_text(fi.back()), "1");
    EXPECT_EQ(value_text(fi[3]), "0.15");
}

TEST(Ranges, MalformedRangesAreRefusedWithTheirText) {
    for (const char* text : {"0:1", "0:1:0.1:2", "a:1:0.1", "0:b:0.1", "0:1:", "0:1:0", "0:1:-0.1", "1:0:0.1",
                             "0:1e9:1e-6", "0:inf:1", "nan:1:1", ""}) {
        SCOPED_TRACE(text);
        std::vector<double> values;
        std::string error;
        EXPECT_FALSE(parse_range(text, values, error));
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

TEST(Options, BadInputIsRefusedWithAMessageNamingIt) {
    struct bad_case {
        std::vector<std::string> words;
        const char* says;
    };
    const bad_case cases[] = {
        {{"--run", "x", "--set", "x=1"}, "ENTRY=VALUE"},
        {{"--run", "x", "--set", "4=abc"}, "\"abc\" is not a number"},
        {{"--run", "x", "--set", "4="}, "no value"},
        {{"--run", "x", "--set", "4=1e999"}, "not a number"},
        {{"--run", "x", "--sweep", "4=0:1"}, "FROM:TO:STEP"},
        {{"--run", "x", "--sweep", "4=0:1:0.5", "--sweep", "4=0:2:1"}, "swept twice"},
        {{"--run", "x", "--set", "4=1", "--sweep", "4=0:1:1"}, "both set and swept"},
        {{"--run", "x", "--list"}, "--list needs --sweep"},
        {{"--run", "x", "--sweep", "4=0:1:0.5", "--point", "0"}, "from 1"},
        {{"--run", "x", "--sweep", "4=0:1:0.5", "--point", "4"}, "has 3 points"},
        {{"--run", "x", "--sweep", "4=0:1:0.5", "--point", "1", "--list"}, "exclude"},
        {{"--run", "x", "-j", "0"}, "-j 0"},
        {{"--run", "x", "--figure", "f", "--figure-style", "fancy"}, "print or screen"},
        {{"--run", "x", "--figure-style", "print"}, "needs --figure"},
        {{"--run", "x", "--out"}, "needs a value"},
        {{"--set", "4=1"}, "need --run"},
        {{"--summarise", "d", "--run", "x"}, "no --run"},
        {{"--run", "x", "--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const bad_case& c : cases) {
        std::string joined;
        for (const std::string& w : c.words) joined += w + " ";
        SCOPED_TRACE(joined);
        request r;
        std::string error;
        EXPECT_FALSE(parse(c.words, r, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(Options, ASweepRequestAndItsPoints) {
    request r;
    std::string error;
    ASSERT_TRUE(parse({"--run", "tonic", "--set", "20=30", "--sweep=4=0:1:0.5", "--sweep", "7=1:2:1", "-j3", "--out",
                       "fi", "--figure", "f", "--figure-style", "print"},
                      r, error))
        << error;
    EXPECT_EQ(r.base, "tonic");
    EXPECT_EQ(r.jobs, 3);
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].index, 20);
    const auto grid = grid_points(r.sweeps);
    ASSERT_EQ(grid.size(), 6u);
    // The first sweep varies slowest.
    const char* folders[] = {"4=0,7=1", "4=0,7=2", "4=0.5,7=1", "4=0.5,7=2", "4=1,7=1", "4=1,7=2"};
    for (std::size_t k = 0; k < grid.size(); ++k) EXPECT_EQ(point_folder(grid[k]), folders[k]);
    const std::vector<std::string> expected = {"--run",          "tonic", "--set", "20=30",        "--set",    "4=0.5",
                                               "--set",          "7=2",   "--out", "fi/4=0.5,7=2", "--figure", "f",
                                               "--figure-style", "print"};
    EXPECT_EQ(point_arguments(r, grid[3]), expected);
}

TEST(Options, ShellWordsSurviveTheShell) {
    const std::pair<const char*, const char*> cases[] = {
        {"fi/4=0.5,7=2", "fi/4=0.5,7=2"},
        {"my runs", "'my runs'"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"", "''"},
    };
    for (auto [word, quoted] : cases) EXPECT_EQ(shell_word(word), quoted);
}

TEST(Options, PlatformLeavesTheProgramOptionsAndAskForHeadlessOnlyForRuns) {
    std::vector<std::string> words = {"prog", "--run", "x"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_TRUE(program_options(3, argv.data()).unattended);
    EXPECT_FALSE(program_options(1, argv.data()).unattended);
    const auto names = program_options(1, argv.data()).names;
    for (const char* n : {"--run", "--set", "--out", "--sweep", "--list", "--point", "--summarise", "--figure"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

}  // namespace
