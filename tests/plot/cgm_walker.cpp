#include "cgm_walker.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace plot_test {

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::string at(std::size_t offset, const std::string& what) {
    std::ostringstream s;
    s << "offset " << offset << ": " << what;
    return s.str();
}

}  // namespace

std::vector<cgm_element> cgm_walk(const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::vector<cgm_element> out;
    error.clear();
    std::size_t pos = 0;
    auto word = [&](std::size_t p) { return std::uint16_t((bytes[p] << 8) | bytes[p + 1]); };
    while (pos < bytes.size()) {
        if (pos % 2) {
            error = at(pos, "element does not start on a word boundary");
            return out;
        }
        if (pos + 2 > bytes.size()) {
            error = at(pos, "truncated header");
            return out;
        }
        cgm_element e;
        e.offset = pos;
        e.header = word(pos);
        e.clss = e.header >> 12;
        e.id = (e.header >> 5) & 0x7F;
        int len = e.header & 0x1F;
        pos += 2;
        if (len < 31) {
            if (pos + len > bytes.size()) {
                error = at(e.offset, "short-form parameters run past the end");
                return out;
            }
            e.params.assign(bytes.begin() + pos, bytes.begin() + pos + len);
            pos += len;
            if (len % 2) {
                if (pos >= bytes.size() || bytes[pos] != 0) {
                    error = at(e.offset, "odd parameter list without a zero pad byte");
                    return out;
                }
                ++pos;
            }
        } else {
            e.long_form = true;
            bool more = true;
            while (more) {
                if (pos + 2 > bytes.size()) {
                    error = at(e.offset, "truncated long-form length word");
                    return out;
                }
                std::uint16_t lw = word(pos);
                pos += 2;
                more = lw & 0x8000;
                int plen = lw & 0x7FFF;
                ++e.partitions;
                if (more && plen % 2) {
                    error = at(e.offset, "odd length of a partition that is not the last");
                    return out;
                }
                if (pos + plen > bytes.size()) {
                    error = at(e.offset, "long-form parameters run past the end");
                    return out;
                }
                e.params.insert(e.params.end(), bytes.begin() + pos, bytes.begin() + pos + plen);
                pos += plen;
                if (!more && plen % 2) {
                    if (pos >= bytes.size() || bytes[pos] != 0) {
                        error = at(e.offset, "odd parameter list without a zero pad byte");
                        return out;
                    }
                    ++pos;
                }
            }
        }
        e.length = static_cast<int>(e.params.size());
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

using key = std::pair<int, int>;

// Exact parameter lengths for this writer's precisions: 16-bit integers,
// indices, VDC and colour components; fixed-point reals of 32 bits.
const std::map<key, int> fixed_length = {
    {{0, 2}, 0},  {{0, 4}, 0},  {{0, 5}, 0},  {{1, 1}, 2},  {{1, 3}, 2},  {{1, 4}, 2},
    {{1, 5}, 6},  {{1, 6}, 2},  {{1, 7}, 2},  {{1, 10}, 12}, {{2, 1}, 6}, {{2, 2}, 2},
    {{2, 3}, 2},  {{2, 5}, 2},  {{2, 6}, 8},  {{2, 7}, 6},  {{4, 11}, 8}, {{4, 12}, 6},
    {{5, 2}, 2},  {{5, 3}, 2},  {{5, 4}, 6},  {{5, 6}, 2},  {{5, 7}, 2},  {{5, 8}, 6},
    {{5, 10}, 2}, {{5, 14}, 6}, {{5, 15}, 2}, {{5, 16}, 8}, {{5, 18}, 12}, {{5, 22}, 2},
    {{5, 23}, 6}, {{5, 27}, 2}, {{5, 28}, 2}, {{5, 29}, 6}, {{5, 30}, 2},
};

// A list of strings from `from` to the end, allowing one zero byte of
// padding after the last.
bool strings_fill(const std::vector<std::uint8_t>& p, std::size_t from, int& count) {
    count = 0;
    std::size_t i = from;
    while (i < p.size()) {
        if (p.size() - i == 1 && p[i] == 0 && count > 0) return true;
        std::size_t n = p[i];
        if (n == 255) return false;  // long strings are not written by us
        if (i + 1 + n > p.size()) return false;
        i += 1 + n;
        ++count;
    }
    return true;
}

std::string describe(const cgm_element& e, const std::string& what) {
    std::ostringstream s;
    s << "element " << e.clss << "/" << e.id << " at offset " << e.offset << ": " << what;
    return s.str();
}

}  // namespace

std::string cgm_check(const std::vector<cgm_element>& elements) {
    if (elements.empty()) return "empty metafile";
    std::set<key> declared;
    enum { metafile_descriptor, picture_descriptor, picture_body, between_pictures, ended } state;
    if (elements[0].clss != 0 || elements[0].id != 1) return "first element is not BEGIN METAFILE";
    for (const cgm_element& e : elements) {
        if (e.clss == 1 && e.id == 11 && e.length >= 2 && e.length == 2 + 4 * e.word(0)) {
            for (int j = 0; j < e.word(0); ++j) declared.insert({e.word(1 + 2 * j), e.word(2 + 2 * j)});
        }
    }
    state = metafile_descriptor;
    bool version_seen = false, list_seen = false;
    int pictures = 0;

    for (std::size_t i = 0; i < elements.size(); ++i) {
        const cgm_element& e = elements[i];
        const key k{e.clss, e.id};
        if (!e.long_form && e.length > 30) return describe(e, "short form longer than 30");
        if (state == ended) return describe(e, "element after END METAFILE");
        if (!declared.count(k))
            return describe(e, "element not declared in the METAFILE ELEMENT LIST");

        // Parameter lists.
        if (auto f = fixed_length.find(k); f != fixed_length.end()) {
            if (e.length != f->second) return describe(e, "wrong parameter length");
        } else if (k == key{0, 1} || k == key{0, 3} || k == key{1, 2}) {
            int n = 0;
            if (!strings_fill(e.params, 0, n) || n != 1) return describe(e, "not one string");
        } else if (k == key{1, 13}) {
            int n = 0;
            if (!strings_fill(e.params, 0, n) || n < 1) return describe(e, "bad font list");
        } else if (k == key{1, 11}) {
            if (e.length < 2) return describe(e, "empty element list");
            if (e.length != 2 + 4 * e.word(0))
                return describe(e, "element list length and count differ");
            list_seen = true;
        } else if (k == key{4, 1} || k == key{4, 7}) {
            if (e.length % 4 || e.length < 4) return describe(e, "point list not whole points");
            if (k == key{4, 7} && e.length < 12) return describe(e, "polygon below 3 points");
        } else if (k == key{4, 4}) {
            if (e.length < 7) return describe(e, "text too short");
            int flag = e.word(2);
            if (flag != 0 && flag != 1) return describe(e, "text final flag not 0 or 1");
            int n = 0;
            if (!strings_fill(e.params, 6, n) || n != 1) return describe(e, "text not one string");
        } else {
            return describe(e, "unknown element");
        }

        // Order.
        switch (state) {
        case metafile_descriptor:
            if (i == 0) break;
            if (i == 1 && k != key{1, 1}) return describe(e, "METAFILE VERSION must follow BEGIN METAFILE");
            if (e.clss == 1) {
                version_seen = version_seen || k == key{1, 1};
                break;
            }
            if (k == key{0, 3} && version_seen && list_seen) {
                state = picture_descriptor;
                ++pictures;
                break;
            }
            if (k == key{0, 2} && version_seen && list_seen) {
                state = ended;
                break;
            }
            return describe(e, "not allowed in the metafile descriptor");
        case picture_descriptor:
            if (e.clss == 2) break;
            if (k == key{0, 4}) {
                state = picture_body;
                break;
            }
            return describe(e, "not allowed in the picture descriptor");
        case picture_body:
            if (e.clss == 4 || e.clss == 5) break;
            if (k == key{0, 5}) {
                state = between_pictures;
                break;
            }
            return describe(e, "not allowed in a picture body");
        case between_pictures:
            if (k == key{0, 3}) {
                state = picture_descriptor;
                ++pictures;
                break;
            }
            if (k == key{0, 2}) {
                state = ended;
                break;
            }
            return describe(e, "expected BEGIN PICTURE or END METAFILE");
        case ended:
            break;
        }
    }
    if (state != ended) return "metafile does not end with END METAFILE";
    if (pictures < 1) return "no picture";
    return "";
}

}  // namespace plot_test
