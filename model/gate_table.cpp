#include "model/gate_table.h"

#include <charconv>

#include "platform/file_io.h"
#include "tui/format.h"
#include "tui/leave.h"
#include "tui/text_scanner.h"

namespace model {

gate_table vmodels{};

namespace {

// The whole token is a decimal number: sign, digits, optional point and
// digits (at least one digit in all), optional exponent.
bool is_decimal_number(const std::string& token) {
    tui::text_scanner in{token};
    std::string number;
    return in.number_token(number) && in.at_end();
}

std::string quoted(const std::string& token) {
    constexpr std::size_t shown = 20;
    return "\"" + (token.size() > shown ? token.substr(0, shown) + "..." : token) + "\"";
}

// Read and parse the file; a missing file ends the program with
// missing_message, an unreadable one with the reason, a malformed one with
// the parser's message.
void load(const std::string& path, const std::string& missing_message, gate_records& records) {
    const platform::file_contents file = platform::read_file(path);
    if (file.missing) tui::leave(missing_message, 1);
    if (!file.ok()) tui::leave("Can't read " + path + ": " + file.reason, 1);
    std::string error;
    if (!parse_gate_table(file.text, path, records, error)) tui::leave(error, 1);
}

}  // namespace

bool parse_gate_table(const std::string& text, const std::string& file_name, gate_records& records,
                      std::string& error) {
    tui::text_scanner tokens{text};
    std::string token;
    for (int r = 0; r < gate_count; ++r) {
        const std::string record = file_name + ": record " + std::to_string(r + 1);
        if ((token = tokens.word()).empty()) {
            error = record + ": missing (the file holds " + std::to_string(r) + " of " + std::to_string(gate_count) +
                    " records)";
            return false;
        }
        if (token.size() > static_cast<std::size_t>(max_gate_name)) {
            error = record + ": the name " + quoted(token) + " is longer than " + std::to_string(max_gate_name) +
                    " characters";
            return false;
        }
        gate_record& rec = records[static_cast<std::size_t>(r)];
        rec.name = token;
        const std::string named = record + " (" + token + ")";
        for (int c = 0; c < table_columns; ++c) {
            const std::string where = named + ", column " + static_cast<char>('A' + c);
            if ((token = tokens.word()).empty()) {
                error = where + ": missing (the file ends early)";
                return false;
            }
            if (!is_decimal_number(token)) {
                error = where + ": " + quoted(token) + " is not a number";
                return false;
            }
            const char* first = token.data() + (token[0] == '+' ? 1 : 0);
            float value = 0.0f;
            const auto res = std::from_chars(first, token.data() + token.size(), value);
            if (res.ec != std::errc() || res.ptr != token.data() + token.size()) {
                error = where + ": " + quoted(token) + " is out of range";
                return false;
            }
            rec.values[static_cast<std::size_t>(c)] = value;
        }
    }
    return true;
}

std::string format_gate_table(const gate_records& records) {
    auto right = [](const std::string& s, std::size_t width) {
        return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
    };
    std::string out;
    for (const gate_record& rec : records) {
        out += right(rec.name, 5) + " ";
        for (float v : rec.values) out += right(tui::sifdig4(v, 5), 9) + " ";
        out += "\n";
    }
    return out;
}

void read_vmodels(gate_table& table, const std::string& path) {
    gate_records records;
    load(path, "Parameter file not found!", records);
    for (int r = 0; r < gate_count; ++r)
        table[static_cast<std::size_t>(r) + 1] = records[static_cast<std::size_t>(r)].values;
}

void read_vmodels_for_editing(gate_records& records, const std::string& path) {
    load(path, "Model parameter file not found", records);
}

std::string gate_name(int g, const std::string& path) {
    gate_records records;
    load(path, "Parameter file not found!", records);
    if (g < 1) return std::string();
    return records[static_cast<std::size_t>(g > gate_count ? gate_count : g) - 1].name;
}

void write_vmodels(const gate_records& records, const std::string& path) {
    const platform::write_result written = platform::write_file_atomically(path, format_gate_table(records));
    if (written.not_opened) tui::leave("Can't open vmodels.VAL!", 1);
    if (!written.ok()) tui::leave("Can't write " + path + ": the old file is kept", 1);
}

}  // namespace model
