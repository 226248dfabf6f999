#include "voltage_clamp/output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "platform/textfile.h"
#include "tui/format.h"

namespace voltage_clamp {

std::string next_serial_name(const std::string& token) {
    std::string t = token.empty() ? "run000" : token;
    std::string stem, digits;
    if (t.size() >= 3) {
        stem = t.substr(0, t.size() - 3);
        digits = t.substr(t.size() - 3);
    } else {
        stem = t;
        digits = "000";
    }
    int number = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        number = number * 10 + (c - '0');
    }
    number = (number + 1) % 1000;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", number);
    return stem + buf;
}

bool plain_run_name(const std::string& token) {
    if (token.empty() || token.size() > 8) return false;
    for (char c : token)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string advance_serial_file(std::string& note) {
    note.clear();
    // Opened without waiting, so that a FIFO of that name is seen for what
    // it is; only a regular file is read and rewritten.
    const int fd = ::open(serial_file_name, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    std::FILE* fp = nullptr;
    if (fd >= 0) {
        const std::string reason = platform::not_a_file_reason(fd, platform::file_kind::regular);
        if (!reason.empty()) {
            ::close(fd);
            note = std::string(serial_file_name) + ": " + reason + "; output goes to " + fallback_output_name;
            return fallback_output_name;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        fp = ::fdopen(fd, "r+b");
        if (!fp) ::close(fd);
    }
    if (!fp) {
        // A missing serial file is created, as if it had held run000.
        std::FILE* created = std::fopen(serial_file_name, "wb");
        if (!created) {
            note = std::string("Couldn't create ") + serial_file_name + ": output goes to " + fallback_output_name;
            return fallback_output_name;
        }
        std::string name = next_serial_name("");
        std::fputs(name.c_str(), created);
        std::string why;
        if (!platform::close_output(created, why)) {
            note = output_fault(serial_file_name, why) + "; output goes to " + fallback_output_name;
            return fallback_output_name;
        }
        note = std::string("Created ") + serial_file_name + " with " + name;
        return name + ".prn";
    }
    std::string token;
    int c;
    while ((c = std::fgetc(fp)) != EOF && std::isspace(c)) {
    }
    // A plain name has at most 8 characters: a longer token is read only far
    // enough to show it.
    while (c != EOF && !std::isspace(c) && token.size() <= 64) {
        token += static_cast<char>(c);
        c = std::fgetc(fp);
    }
    if (!token.empty() && !plain_run_name(token)) {
        std::fclose(fp);  // left as it is: the user sees what it holds
        note = std::string(serial_file_name) + " holds \"" + token.substr(0, 20) +
               "\", not a plain name of at most 8 letters and digits: output goes to " + fallback_output_name;
        return fallback_output_name;
    }
    std::string name = next_serial_name(token);
    std::rewind(fp);
    std::fputs(name.c_str(), fp);
    std::string why;
    if (!platform::close_output(fp, why)) note = output_fault(serial_file_name, why);
    return name + ".prn";
}

void write_table_header(std::FILE* fp, const std::string& output_name, const std::string& comment) {
    std::fprintf(fp, "\"%s\"\n\"simulation data\"\n\"%s\"\n\n\n\n", output_name.c_str(), comment.c_str());
    std::fprintf(fp, "\"swp\" \"ms\" \"mV\" \"pA\"");
}

void write_table_sweep(std::FILE* fp, int sweep_number) { std::fprintf(fp, "\n %3.0d ", sweep_number); }

void write_table_values(std::FILE* fp, float time_ms, float potential_mV, float current_nA) {
    std::string t = tui::sifdig(time_ms, 3, 6, -1);
    std::string v = tui::sifdig(potential_mV, 3, 6, -1);
    std::string i = tui::sifdig(static_cast<float>(1000.0 * current_nA), 3, 6, -1);  // pA
    std::fprintf(fp, " %s %s %s ", t.c_str(), v.c_str(), i.c_str());
}

std::string sweep_letters(int j) {
    std::string s;
    int n = j + 1;
    while (n > 0) {
        int r = (n - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        n = (n - 1) / 26;
    }
    return s;
}

std::string trace_file_name(const std::string& output_name, int j) {
    return output_name.substr(0, output_name.find('.')) + sweep_letters(j) + ".prn";
}

std::string output_fault(const std::string& name, const std::string& why) {
    return name + " could not be written: " + why;
}

bool write_trace_file(const std::string& name, float deltat, const std::vector<float>& V1, const std::vector<float>& I,
                      std::size_t samples, std::string& fault) {
    fault.clear();
    std::FILE* fp = platform::fopen_text(name, "w");
    if (!fp) {
        fault = output_fault(name, std::strerror(errno));
        return false;
    }
    std::fprintf(fp, "\"%s\"\n\n", name.c_str());
    std::fprintf(fp, "\"TIME(ms)\" \"CURRENT(pA)\" \"POTENTIAL(mV)\"\n");
    float t = 0.0f;
    for (std::size_t index = 0; index < samples && index < V1.size() && index < I.size(); ++index) {
        std::fprintf(fp, "%f %f %f\n", static_cast<double>(t), 1000.0 * I[index], static_cast<double>(V1[index]));
        t = t + deltat;
    }
    std::string why;
    if (!platform::close_output(fp, why)) {
        fault = output_fault(name, why);
        return false;
    }
    return true;
}

}  // namespace voltage_clamp
