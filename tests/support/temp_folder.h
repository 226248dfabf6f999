// Temporary folders for tests: a fresh folder of its own, removed with
// everything in it at the end; optionally the current directory meanwhile.
#pragma once
#include <filesystem>
#include <string>

namespace test_support {

class temp_folder {
public:
    // A new folder under the system's temporary directory; prefix names the
    // test in its name, for finding it while the test runs.
    explicit temp_folder(const std::string& prefix = "test");
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Files inside the folder, by relative name.
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;
    bool exists(const std::string& name) const;
    // Copy a file into the folder, under its own name or as another.
    void copy_in(const std::filesystem::path& source, const std::string& as = "") const;
    // Leave the folder in place at the end, for looking into after a failure.
    void keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

// A temporary folder that is the current directory while it lives; the old
// current directory comes back at the end.
class inside_temp_folder : public temp_folder {
public:
    explicit inside_temp_folder(const std::string& prefix = "test");
    ~inside_temp_folder();

private:
    std::filesystem::path old_;
};

}  // namespace test_support
