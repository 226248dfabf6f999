// Files: DOS templates, directory search with attributes, path forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

TEST(Templates, MatchCaseInsensitivelyWithTheDosDotRule) {
    struct {
        const char* tmpl;
        const char* name;
        bool match;
    } cases[] = {
        {"*.VC", "param.vc", true},    {"*.vc", "PARAM.VC", true},
        {"*.vc", "param.vcx", false},  {"*.*", "noext", true},
        {"*.*", "a.b.c", true},        {"*", "x.y", true},
        {"P?RAM.*", "param.cc", true}, {"P?RAM.*", "pram.cc", false},
        {"README.*", "readme", true},  {"*.", "noext", false},
        {"a*b", "aXXb", true},         {"a*b", "aXXbc", false},
        {"*.VC", "vc", false},         {"", "x", false},
        {"Z*", "zeltro.ser", true},
    };
    for (auto c : cases) EXPECT_EQ(template_matches(c.tmpl, c.name), c.match) << c.tmpl << " vs " << c.name;
}

class Directory : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "Sub");
        for (const char* f : {"Param.VC", "other.vc", "b.cc", "noext", ".hidden.vc"}) work_.write(f, "12345");
    }
    static std::set<std::string> names(const std::string& tmpl, int attrib) {
        std::set<std::string> s;
        find_state st;
        find_entry e;
        for (int r = find_first(tmpl, attrib, st, e); r == 0; r = find_next(st, e)) s.insert(e.name);
        return s;
    }
    test_support::inside_temp_folder work_{"platform_files_test"};
    std::filesystem::path dir_ = work_.path();
};

TEST_F(Directory, SearchByTemplateAndAttribute) {
    using S = std::set<std::string>;
    EXPECT_EQ(names("*.vc", 0), (S{"Param.VC", "other.vc"}));
    EXPECT_EQ(names("*.*", 0), (S{"Param.VC", "other.vc", "b.cc", "noext"}));
    EXPECT_EQ(names("*.*", attr_directory), (S{"Param.VC", "other.vc", "b.cc", "noext", "Sub", ".", ".."}));
    EXPECT_EQ(names("*.vc", attr_hidden), (S{"Param.VC", "other.vc", ".hidden.vc"}));
    EXPECT_EQ(names("Sub\\*.*", attr_directory), (S{".", ".."}));
    EXPECT_EQ(names(dos_path(dir_.string()) + "\\*.CC", 0), (S{"b.cc"}));
    EXPECT_EQ(names("*.xyz", 0), S{});
    find_state st;
    find_entry e;
    EXPECT_NE(find_first("missing\\*.*", 0, st, e), 0);
    ASSERT_EQ(find_first("b.cc", 0, st, e), 0);
    EXPECT_EQ(e.size, 5u);
    EXPECT_EQ(e.attrib, 0);
    ASSERT_EQ(find_first("Sub", attr_directory, st, e), 0);
    EXPECT_EQ(e.attrib, attr_directory);
}

TEST_F(Directory, CurrentDirectoryInDosForm) {
    EXPECT_EQ(current_drive(), 2);
    std::string expected = std::filesystem::current_path().string().substr(1);
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(current_directory(), expected);
    EXPECT_EQ(change_directory("Sub"), 0);
    EXPECT_EQ(current_directory(), expected + "\\Sub");
    EXPECT_EQ(change_directory("C:.."), 0);
    EXPECT_EQ(current_directory(), expected);
    EXPECT_NE(change_directory("nowhere"), 0);
}

TEST_F(Directory, UpperCasedDosPathsFindTheirHostEntries) {
    using S = std::set<std::string>;
    std::filesystem::create_directories(dir_ / "Sub" / "Deeper");
    std::ofstream(dir_ / "Sub" / "Deeper" / "x.vc") << "1";
    std::string upper = dos_path(dir_.string());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(names(upper + "\\SUB\\DEEPER\\*.VC", 0), (S{"x.vc"}));
    EXPECT_EQ(existing_host_path("SUB\\deeper\\X.VC"), "Sub/Deeper/x.vc");
    EXPECT_EQ(existing_host_path("sub\\missing\\x"), "Sub/missing/x");
    EXPECT_EQ(existing_host_path("b.cc"), "b.cc");
    EXPECT_EQ(change_directory("SUB"), 0);
    EXPECT_EQ(std::filesystem::current_path().filename(), "Sub");
}

TEST(Paths, DosAndHostForms) {
    struct {
        const char* dos;
        const char* host;
    } cases[] = {
        {"C:\\A\\B.VC", "/A/B.VC"}, {"A\\B", "A/B"}, {"plain.vc", "plain.vc"}, {"C:\\", "/"}, {"c:rel\\x", "rel/x"}};
    for (auto c : cases) EXPECT_EQ(host_path(c.dos), c.host) << c.dos;
    EXPECT_EQ(dos_path("/home/user"), "C:\\home\\user");
    EXPECT_EQ(dos_path("rel/x"), "rel\\x");
}

}  // namespace
