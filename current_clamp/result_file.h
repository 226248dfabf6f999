// The result array file "ccresult.arr": one record per stored point, each 19
// little-endian 32-bit IEEE floats (76 bytes), no header, no trailer. The
// number of records is the file size divided by 76.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace current_clamp {

constexpr const char* result_file_name = "ccresult.arr";
constexpr int record_fields = 19;
constexpr int record_bytes = record_fields * 4;

// In memory the record is the engine's plotnums: the 19 floats without gaps.
using record = std::array<float, record_fields>;
static_assert(sizeof(record) == record_bytes);

// Field numbers of a record.
namespace field {
constexpr int t = 0;     // ms
constexpr int Vm = 1;    // mV
constexpr int Icap = 2;  // nA, capacitance * dV / dt
constexpr int Ca_i = 3;  // micromol/l, main pool
constexpr int IC = 4;    // nA
constexpr int IH = 5;
constexpr int IT = 6;
constexpr int IA = 7;
constexpr int IL = 8;
constexpr int INa = 9;
constexpr int IK2 = 10;
constexpr int IK = 11;
constexpr int IM = 12;
constexpr int IAHP = 13;
constexpr int INap = 14;
constexpr int ITs = 15;
constexpr int gate1 = 16;  // state elements chosen by the gate selectors
constexpr int gate2 = 17;
constexpr int gate3 = 18;
}  // namespace field

// Name and unit of each field, for tables of the file.
struct field_description {
    const char* name;
    const char* unit;
};
extern const std::array<field_description, record_fields> field_descriptions;

// The 76 bytes of a record, little-endian whatever the host.
void encode_record(const record& r, unsigned char* bytes);
record decode_record(const unsigned char* bytes);

// Append one record; false on a write error.
bool write_record(std::FILE* f, const record& r);

// The records of a whole file, handed to visit(first, count) in blocks of at
// most record_block records as read_record_blocks reads them, so that memory
// stays the same whatever the file's length. false with a message naming the
// file when it cannot be read or its size is not a multiple of 76 bytes (a
// file that cannot be opened or has such a size is not visited at all).
bool read_records(const std::string& path, const std::function<void(const record*, std::size_t)>& visit,
                  std::string& error);

// The records of a whole file in one vector; empty on failure, as above.
bool read_records(const std::string& path, std::vector<record>& out, std::string& error);

// The whole records of a file: a short last record (a write cut off by a
// full disk) is left out, so the points before it still show. A file that
// cannot be opened gives no records.
std::vector<record> read_whole_records(const std::string& path);

// Records read at a time by read_record_blocks (78 KB of records).
constexpr std::size_t record_block = 1024;

// Reads the whole records of an open file from its start in blocks of at
// most record_block records and hands each block to
// visit(const record* first, std::size_t count), so that memory stays the
// same whatever the file's length (the final plot reads the file so, once per
// trace). A short last record is left out. false when the file cannot be
// positioned at its start.
template <class Visit>
bool read_record_blocks(std::FILE* f, Visit&& visit) {
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    // On a little-endian host a record's bytes in memory are its bytes in the
    // file, so the file is read straight into the block: one copy less of
    // every byte, which counts when many runs read their files at once.
    constexpr bool in_place = std::endian::native == std::endian::little;
    std::vector<record> block(record_block);
    std::vector<unsigned char> file_bytes(in_place ? 0 : record_block * record_bytes);
    unsigned char* const bytes = in_place ? reinterpret_cast<unsigned char*>(block.data()) : file_bytes.data();
    constexpr std::size_t size = record_block * record_bytes;
    std::size_t carry = 0;  // bytes of a record that a short read cut
    for (;;) {
        const std::size_t got = std::fread(bytes + carry, 1, size - carry, f);
        const std::size_t total = carry + got;
        const std::size_t n = total / record_bytes;
        if constexpr (!in_place)
            for (std::size_t i = 0; i < n; ++i) block[i] = decode_record(bytes + i * record_bytes);
        if (n > 0) visit(static_cast<const record*>(block.data()), n);
        carry = total - n * record_bytes;
        if (carry > 0) std::memmove(bytes, bytes + n * record_bytes, carry);
        if (got == 0) return true;
    }
}

// The series (field 0, field c) of every record of the open file, read from
// its start, for 1 <= c <= 18. A short last record is ignored.
void read_series(std::FILE* f, int c, std::vector<float>& times, std::vector<float>& values);

}  // namespace current_clamp
