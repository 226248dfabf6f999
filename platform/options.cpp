#include "platform/options.h"

#include <algorithm>

namespace platform {

namespace {

// The options that take a value, and the values each allows (empty: any
// non-empty text).
struct valued_option {
    const char* name;
    std::vector<std::string> allowed;
    const char* what;  // for the message about a value it does not allow
};

const valued_option valued_options[] = {
    {"--ui", {"window", "terminal", "headless"}, "unknown user interface"},
    {"--keys", {}, ""},
    {"--graphics", {"symbols", "sixel", "kitty"}, "unknown graphics mode"},
};

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

platform_options parse_platform_options(const std::vector<std::string>& args,
                                        const std::vector<std::string>& program_names) {
    platform_options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            o.help = true;
            return o;
        }
        if (a == "--version") {
            o.version = true;
            return o;
        }
        const valued_option* option = nullptr;
        std::string value;
        for (const valued_option& v : valued_options) {
            const std::string name = v.name;
            if (a == name) {
                option = &v;
                if (i + 1 < args.size()) value = args[++i];
            } else if (starts_with(a, name + "=")) {
                option = &v;
                value = a.substr(name.size() + 1);
            }
            if (option) break;
        }
        if (option) {
            const std::string name = option->name;
            if (value.empty()) {
                o.error = name + " needs " + (name == "--keys" ? "a file name" : "a value");
                return o;
            }
            if (!option->allowed.empty() &&
                std::find(option->allowed.begin(), option->allowed.end(), value) == option->allowed.end()) {
                o.error = std::string(option->what) + " \"" + value + "\"";
                return o;
            }
            if (name == "--ui") {
                o.ui = value;
            } else if (name == "--keys") {
                o.keys_file = value;
                o.have_keys = true;
            } else {
                o.graphics = value;
            }
            continue;
        }
        if (std::find(program_names.begin(), program_names.end(), a.substr(0, a.find('='))) != program_names.end()) {
            o.rest.push_back(a);
        } else if (a.size() > 2 && starts_with(a, "--")) {
            o.error = "unknown option \"" + a + "\"";
            return o;
        } else {
            o.rest.push_back(a);
        }
    }
    return o;
}

frontend_choice choose_frontend(const platform_options& options, bool unattended, bool has_display, bool on_terminal) {
    frontend_choice c;
    // A key script without --ui runs headless; so does a batch run.
    std::string ui = options.ui;
    if (ui.empty() && (options.have_keys || unattended)) ui = "headless";
    if (ui == "window") {
        c.try_window = true;
        c.must_open = true;
    } else if (ui == "terminal") {
        c.try_terminal = true;
        c.must_open = true;
    } else if (ui.empty()) {
        c.try_window = has_display;
        c.try_terminal = on_terminal;
    }
    c.keys_from_standard_input = !options.have_keys && !unattended;
    return c;
}

}  // namespace platform
