#include "current_clamp/result_file.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/file_io.h"

namespace current_clamp {

const std::array<field_description, record_fields> field_descriptions{{
    {"t", "ms"},    {"Vm", "mV"},  {"Icap", "nA"}, {"Ca_i", "umol/l"}, {"IC", "nA"},   {"IH", "nA"}, {"IT", "nA"},
    {"IA", "nA"},   {"IL", "nA"},  {"INa", "nA"},  {"IK2", "nA"},      {"IK", "nA"},   {"IM", "nA"}, {"IAHP", "nA"},
    {"INap", "nA"}, {"ITs", "nA"}, {"gate1", "1"}, {"gate2", "1"},     {"gate3", "1"},
}};

// A record in memory is the 19 floats without gaps, so on a little-endian
// host its bytes are the file's bytes.
constexpr bool host_is_little_endian = std::endian::native == std::endian::little;

void encode_record(const record& r, unsigned char* bytes) {
    if constexpr (host_is_little_endian) {
        std::memcpy(bytes, r.data(), record_bytes);
        return;
    }
    for (int i = 0; i < record_fields; ++i) {
        std::uint32_t u = std::bit_cast<std::uint32_t>(r[i]);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(u >> (8 * b));
    }
}

record decode_record(const unsigned char* bytes) {
    record r;
    if constexpr (host_is_little_endian) {
        std::memcpy(r.data(), bytes, record_bytes);
        return r;
    }
    for (int i = 0; i < record_fields; ++i) {
        std::uint32_t u = 0;
        for (int b = 0; b < 4; ++b) u |= std::uint32_t(bytes[i * 4 + b]) << (8 * b);
        r[i] = std::bit_cast<float>(u);
    }
    return r;
}

bool write_record(std::FILE* f, const record& r) {
    unsigned char bytes[record_bytes];
    encode_record(r, bytes);
    return std::fwrite(bytes, 1, record_bytes, f) == record_bytes;
}

bool read_records(const std::string& path, const std::function<void(const record*, std::size_t)>& visit,
                  std::string& error) {
    std::string reason;
    std::FILE* f = platform::open_regular_file(path, reason);
    if (!f) {
        error = path + ": " + reason;
        return false;
    }
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) {
        std::fclose(f);
        error = path + ": read error";
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size % record_bytes != 0) {
        std::fclose(f);
        error = path + ": size " + std::to_string(size) +
                " bytes is not a whole number of 76-byte records (19 32-bit floats each); not a result file";
        return false;
    }
    std::uintmax_t seen = 0;
    const bool positioned = read_record_blocks(f, [&](const record* r, std::size_t n) {
        seen += n;
        visit(r, n);
    });
    const bool failed = !positioned || std::ferror(f) || seen * record_bytes != size;
    std::fclose(f);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}

bool read_records(const std::string& path, std::vector<record>& out, std::string& error) {
    out.clear();
    if (read_records(
            path, [&](const record* r, std::size_t n) { out.insert(out.end(), r, r + n); }, error))
        return true;
    out.clear();
    return false;
}

std::vector<record> read_whole_records(const std::string& path) {
    std::vector<record> out;
    std::string reason;
    std::FILE* f = platform::open_regular_file(path, reason);
    if (!f) return out;
    read_record_blocks(f, [&](const record* r, std::size_t n) { out.insert(out.end(), r, r + n); });
    std::fclose(f);
    return out;
}

void read_series(std::FILE* f, int c, std::vector<float>& times, std::vector<float>& values) {
    times.clear();
    values.clear();
    read_record_blocks(f, [&](const record* r, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            times.push_back(r[i][field::t]);
            values.push_back(r[i][c]);
        }
    });
}

}  // namespace current_clamp
