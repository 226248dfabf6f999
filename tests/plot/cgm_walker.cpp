#include "cgm_walker.h"
#include "tests/support/files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace plot_test {

std::vector<std::uint8_t> read_file(const std::string& path) {
    const std::string bytes = test_support::read_file(path);
    return {bytes.begin(), bytes.end()};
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
    // The parameter bytes of one partition (or of a short-form element) and,
    // after the last one, the pad byte of an odd list.
    auto take = [&](cgm_element& e, int len, bool last) {
        if (pos + len > bytes.size()) {
            error = at(e.offset, "parameters run past the end of the file");
            return false;
        }
        e.params.insert(e.params.end(), bytes.begin() + pos, bytes.begin() + pos + len);
        pos += len;
        if (last && e.params.size() % 2) {
            if (pos >= bytes.size()) {
                error = at(e.offset, "odd parameter list without its pad byte at the end of the file");
                return false;
            }
            if (bytes[pos] != 0) {
                error = at(e.offset, "pad byte after an odd parameter list is not zero");
                return false;
            }
            ++pos;
        }
        return true;
    };
    while (pos < bytes.size()) {
        if (pos + 2 > bytes.size()) {
            error = at(pos, "a single byte where a command header should be");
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
            if (!take(e, len, true)) return out;
        } else {
            e.long_form = true;
            bool more = true;
            while (more) {
                if (pos + 2 > bytes.size()) {
                    error = at(e.offset, "long form without its length word");
                    return out;
                }
                std::uint16_t lw = word(pos);
                pos += 2;
                more = lw & 0x8000;
                int plen = lw & 0x7FFF;
                ++e.partitions;
                if (more && plen % 2) {
                    error = at(e.offset, "a partition that is not the last has an odd length");
                    return out;
                }
                if (!take(e, plen, !more)) return out;
            }
        }
        e.length = static_cast<int>(e.params.size());
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

using key = std::pair<int, int>;

struct violation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the metafile has declared so far: precisions in bits (the defaults of
// the standard until declared), and the picture descriptor's modes, which
// return to their defaults at every BEGIN PICTURE.
struct decoding_state {
    int integer = 16, index = 16, colour = 8, colour_index = 8;
    bool real_floating = false;
    int real_bits = 32;
    bool vdc_real = false;
    int vdc_integer = 16;
    bool vdc_real_floating = false;
    int vdc_real_bits = 32;
    long colour_min[3] = {0, 0, 0};
    long colour_max[3] = {255, 255, 255};  // for the default colour precision
    int fonts = 0;                         // strings of the FONT LIST, 0 when none
    // Picture descriptor.
    bool direct_colour = false;
    bool line_width_absolute = false, marker_size_absolute = false, edge_width_absolute = false;
    void begin_picture() {
        direct_colour = false;
        line_width_absolute = marker_size_absolute = edge_width_absolute = false;
    }
};

// Reads one element's parameter list in order; every read checks that the
// bytes are there.
class params_reader {
public:
    params_reader(const cgm_element& e, const decoding_state& s) : e_(e), s_(s) {}

    bool at_end() const { return pos_ == e_.params.size(); }
    std::size_t left() const { return e_.params.size() - pos_; }

    long bits(int n, bool is_signed) {
        int bytes = n / 8;
        if (left() < static_cast<std::size_t>(bytes)) throw violation("parameter list too short");
        unsigned long v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | e_.params[pos_++];
        if (is_signed && (v >> (n - 1)) & 1) return static_cast<long>(v) - (1L << n);
        return static_cast<long>(v);
    }
    long enumeration() { return bits(16, true); }
    long integer() { return bits(s_.integer, true); }
    long index() { return bits(s_.index, true); }
    double real_of(bool floating, int n) {
        if (floating) {
            if (n == 32) {
                auto u = static_cast<std::uint32_t>(bits(32, false));
                float f;
                std::memcpy(&f, &u, 4);
                return f;
            }
            std::uint64_t u = static_cast<std::uint64_t>(bits(32, false)) << 32;
            u |= static_cast<std::uint32_t>(bits(32, false));
            double d;
            std::memcpy(&d, &u, 8);
            return d;
        }
        long whole = bits(n / 2, true);
        long fraction = bits(n / 2, false);
        return whole + std::ldexp(double(fraction), -n / 2);
    }
    double real() { return real_of(s_.real_floating, s_.real_bits); }
    double vdc() {
        return s_.vdc_real ? real_of(s_.vdc_real_floating, s_.vdc_real_bits) : double(bits(s_.vdc_integer, true));
    }
    std::pair<double, double> point() {
        double x = vdc();
        return {x, vdc()};
    }
    void direct_colour() {
        for (int c = 0; c < 3; ++c) {
            long v = bits(s_.colour, false);
            if (v < s_.colour_min[c] || v > s_.colour_max[c])
                throw violation("direct colour component outside the COLOUR VALUE EXTENT");
        }
    }
    void colour() {
        if (s_.direct_colour) {
            direct_colour();
        } else if (bits(s_.colour_index, false) < 0) {
            throw violation("negative colour index");
        }
    }
    // A count byte and the characters; a count of 255 is followed by length
    // words (continuation flag in bit 15) each with up to 32767 characters.
    std::string string() {
        std::size_t n = static_cast<std::size_t>(bits(8, false));
        std::string s;
        bool more = false;
        if (n == 255) {
            do {
                auto w = static_cast<std::uint16_t>(bits(16, false));
                more = w & 0x8000;
                n = w & 0x7FFF;
                chars(s, n);
            } while (more);
            return s;
        }
        chars(s, n);
        return s;
    }

private:
    void chars(std::string& s, std::size_t n) {
        if (left() < n) throw violation("string runs past the parameter list");
        s.append(e_.params.begin() + pos_, e_.params.begin() + pos_ + n);
        pos_ += n;
    }
    const cgm_element& e_;
    const decoding_state& s_;
    std::size_t pos_ = 0;
};

void require(bool ok, const char* what) {
    if (!ok) throw violation(what);
}

void precision_bits(long v, std::initializer_list<long> allowed, const char* what) {
    for (long a : allowed)
        if (v == a) return;
    throw violation(what);
}

void real_precision(params_reader& r, bool& floating, int& n) {
    long form = r.enumeration(), whole = r.integer(), fraction = r.integer();
    if (form == 0 && whole == 9 && fraction == 23) {
        floating = true, n = 32;
    } else if (form == 0 && whole == 12 && fraction == 52) {
        floating = true, n = 64;
    } else if (form == 1 && whole == 16 && fraction == 16) {
        floating = false, n = 32;
    } else if (form == 1 && whole == 32 && fraction == 32) {
        floating = false, n = 64;
    } else {
        throw violation("REAL PRECISION not one of the four encodings");
    }
}

void width(params_reader& r, bool absolute) {
    double w = absolute ? r.vdc() : r.real();
    require(w >= 0, "negative width or size");
}

void points(params_reader& r, std::size_t minimum, const char* what) {
    std::size_t n = 0;
    while (!r.at_end()) r.point(), ++n;
    require(n >= minimum, what);
}

void enum_range(params_reader& r, long lo, long hi, const char* what) {
    long v = r.enumeration();
    require(v >= lo && v <= hi, what);
}

using handler = std::function<void(params_reader&, decoding_state&)>;

// The elements of version 1 of the metafile standard that this checker
// decodes: parameters in order, values where they are restricted.
const std::map<key, handler>& handlers() {
    static const std::map<key, handler> h = [] {
        std::map<key, handler> m;
        auto none = [](params_reader&, decoding_state&) {};
        auto one_string = [](params_reader& r, decoding_state&) { r.string(); };
        auto one_index = [](params_reader& r, decoding_state&) { r.index(); };
        auto one_colour = [](params_reader& r, decoding_state&) { r.colour(); };
        auto nonzero_type = [](params_reader& r, decoding_state&) { require(r.index() != 0, "line or edge type 0"); };
        // Delimiters.
        m[{0, 1}] = one_string;
        m[{0, 2}] = none;
        m[{0, 3}] = one_string;
        m[{0, 4}] = none;
        m[{0, 5}] = none;
        // Metafile descriptor.
        m[{1, 1}] = [](params_reader& r, decoding_state&) {
            require(r.integer() == 1, "METAFILE VERSION other than 1 (the checker knows version 1)");
        };
        m[{1, 2}] = one_string;
        m[{1, 3}] = [](params_reader& r, decoding_state& s) {
            long t = r.enumeration();
            require(t == 0 || t == 1, "VDC TYPE not 0 or 1");
            s.vdc_real = t == 1;
        };
        m[{1, 4}] = [](params_reader& r, decoding_state& s) {
            long v = r.integer();
            precision_bits(v, {8, 16, 24, 32}, "INTEGER PRECISION not 8, 16, 24 or 32");
            s.integer = static_cast<int>(v);
        };
        m[{1, 5}] = [](params_reader& r, decoding_state& s) { real_precision(r, s.real_floating, s.real_bits); };
        m[{1, 6}] = [](params_reader& r, decoding_state& s) {
            long v = r.integer();
            precision_bits(v, {8, 16, 24, 32}, "INDEX PRECISION not 8, 16, 24 or 32");
            s.index = static_cast<int>(v);
        };
        m[{1, 7}] = [](params_reader& r, decoding_state& s) {
            long v = r.integer();
            precision_bits(v, {8, 16, 24, 32}, "COLOUR PRECISION not 8, 16, 24 or 32");
            s.colour = static_cast<int>(v);
            for (int c = 0; c < 3; ++c) s.colour_max[c] = (1L << v) - 1;
        };
        m[{1, 8}] = [](params_reader& r, decoding_state& s) {
            long v = r.integer();
            precision_bits(v, {8, 16, 24, 32}, "COLOUR INDEX PRECISION not 8, 16, 24 or 32");
            s.colour_index = static_cast<int>(v);
        };
        m[{1, 9}] = [](params_reader& r, decoding_state& s) { r.bits(s.colour_index, false); };
        m[{1, 10}] = [](params_reader& r, decoding_state& s) {
            long lo[3], hi[3];
            for (long& v : lo) v = r.bits(s.colour, false);
            for (long& v : hi) v = r.bits(s.colour, false);
            for (int c = 0; c < 3; ++c) {
                require(lo[c] <= hi[c], "COLOUR VALUE EXTENT minimum above maximum");
                s.colour_min[c] = lo[c];
                s.colour_max[c] = hi[c];
            }
        };
        // The list itself is checked with the element table in cgm_check.
        m[{1, 11}] = [](params_reader& r, decoding_state&) {
            long n = r.integer();
            require(n >= 0, "negative element count");
            for (long i = 0; i < 2 * n; ++i) r.index();
        };
        m[{1, 13}] = [](params_reader& r, decoding_state& s) {
            s.fonts = 0;
            while (!r.at_end()) r.string(), ++s.fonts;
            require(s.fonts > 0, "empty FONT LIST");
        };
        m[{1, 14}] = [](params_reader& r, decoding_state&) {
            while (!r.at_end()) enum_range(r, 0, 3, "character set type not 0..3"), r.string();
        };
        m[{1, 15}] = [](params_reader& r, decoding_state&) {
            enum_range(r, 0, 1, "character coding announcer not 0 or 1");
        };
        // Picture descriptor.
        m[{2, 1}] = [](params_reader& r, decoding_state&) {
            enum_range(r, 0, 1, "SCALING MODE not 0 or 1");
            r.real();
        };
        m[{2, 2}] = [](params_reader& r, decoding_state& s) {
            long v = r.enumeration();
            require(v == 0 || v == 1, "COLOUR SELECTION MODE not 0 or 1");
            s.direct_colour = v == 1;
        };
        auto width_mode = [](bool decoding_state::*mode) {
            return [mode](params_reader& r, decoding_state& s) {
                long v = r.enumeration();
                require(v == 0 || v == 1, "width or size mode (absolute or scaled) not 0 or 1");
                s.*mode = v == 0;
            };
        };
        m[{2, 3}] = width_mode(&decoding_state::line_width_absolute);
        m[{2, 4}] = width_mode(&decoding_state::marker_size_absolute);
        m[{2, 5}] = width_mode(&decoding_state::edge_width_absolute);
        m[{2, 6}] = [](params_reader& r, decoding_state&) {
            auto a = r.point(), b = r.point();
            require(a.first != b.first && a.second != b.second, "VDC EXTENT of no area");
        };
        m[{2, 7}] = [](params_reader& r, decoding_state&) { r.direct_colour(); };
        // Control.
        m[{3, 1}] = [](params_reader& r, decoding_state& s) {
            long v = r.integer();
            precision_bits(v, {16, 24, 32}, "VDC INTEGER PRECISION not 16, 24 or 32");
            s.vdc_integer = static_cast<int>(v);
        };
        m[{3, 2}] = [](params_reader& r, decoding_state& s) {
            real_precision(r, s.vdc_real_floating, s.vdc_real_bits);
        };
        m[{3, 3}] = one_colour;
        m[{3, 4}] = [](params_reader& r, decoding_state&) { enum_range(r, 0, 1, "TRANSPARENCY not 0 or 1"); };
        m[{3, 5}] = [](params_reader& r, decoding_state&) { r.point(), r.point(); };
        m[{3, 6}] = [](params_reader& r, decoding_state&) { enum_range(r, 0, 1, "CLIP INDICATOR not 0 or 1"); };
        // Graphical primitives. A POLYLINE of a single point is degenerate
        // (it draws nothing) but well formed.
        m[{4, 1}] = [](params_reader& r, decoding_state&) { points(r, 1, "POLYLINE without points"); };
        m[{4, 2}] = [](params_reader& r, decoding_state&) {
            std::size_t n = 0;
            while (!r.at_end()) r.point(), ++n;
            require(n >= 2 && n % 2 == 0, "DISJOINT POLYLINE not of whole point pairs");
        };
        m[{4, 3}] = [](params_reader& r, decoding_state&) { points(r, 1, "POLYMARKER without points"); };
        m[{4, 4}] = [](params_reader& r, decoding_state&) {
            r.point();
            enum_range(r, 0, 1, "TEXT final flag not 0 or 1");
            r.string();
        };
        m[{4, 5}] = [](params_reader& r, decoding_state&) {
            r.vdc(), r.vdc(), r.point();
            enum_range(r, 0, 1, "RESTRICTED TEXT final flag not 0 or 1");
            r.string();
        };
        m[{4, 6}] = [](params_reader& r, decoding_state&) {
            enum_range(r, 0, 1, "APPEND TEXT final flag not 0 or 1");
            r.string();
        };
        m[{4, 7}] = [](params_reader& r, decoding_state&) { points(r, 3, "POLYGON below 3 points"); };
        m[{4, 11}] = [](params_reader& r, decoding_state&) { r.point(), r.point(); };
        m[{4, 12}] = [](params_reader& r, decoding_state&) {
            r.point();
            require(r.vdc() >= 0, "negative CIRCLE radius");
        };
        m[{4, 13}] = [](params_reader& r, decoding_state&) { r.point(), r.point(), r.point(); };
        m[{4, 14}] = [](params_reader& r, decoding_state&) {
            r.point(), r.point(), r.point();
            enum_range(r, 0, 1, "close type not 0 or 1");
        };
        m[{4, 15}] = [](params_reader& r, decoding_state&) {
            r.point();
            for (int i = 0; i < 5; ++i) r.vdc();
        };
        m[{4, 16}] = [](params_reader& r, decoding_state&) {
            r.point();
            for (int i = 0; i < 5; ++i) r.vdc();
            enum_range(r, 0, 1, "close type not 0 or 1");
        };
        m[{4, 17}] = [](params_reader& r, decoding_state&) { r.point(), r.point(), r.point(); };
        m[{4, 18}] = [](params_reader& r, decoding_state&) {
            r.point(), r.point(), r.point();
            for (int i = 0; i < 4; ++i) r.vdc();
        };
        m[{4, 19}] = [](params_reader& r, decoding_state&) {
            r.point(), r.point(), r.point();
            for (int i = 0; i < 4; ++i) r.vdc();
            enum_range(r, 0, 1, "close type not 0 or 1");
        };
        // Attributes.
        for (int id : {1, 5, 6, 9, 19, 20, 21, 24, 25, 26}) m[{5, id}] = one_index;
        m[{5, 2}] = nonzero_type;
        m[{5, 27}] = nonzero_type;
        m[{5, 3}] = [](params_reader& r, decoding_state& s) { width(r, s.line_width_absolute); };
        m[{5, 7}] = [](params_reader& r, decoding_state& s) { width(r, s.marker_size_absolute); };
        m[{5, 28}] = [](params_reader& r, decoding_state& s) { width(r, s.edge_width_absolute); };
        for (int id : {4, 8, 14, 23, 29}) m[{5, id}] = one_colour;
        m[{5, 10}] = [](params_reader& r, decoding_state& s) {
            long f = r.index();
            require(f >= 1, "TEXT FONT INDEX below 1");
            require(s.fonts == 0 || f <= s.fonts, "TEXT FONT INDEX beyond the FONT LIST");
        };
        m[{5, 11}] = [](params_reader& r, decoding_state&) { enum_range(r, 0, 2, "TEXT PRECISION not 0..2"); };
        m[{5, 12}] = [](params_reader& r, decoding_state&) { r.real(); };
        m[{5, 13}] = [](params_reader& r, decoding_state&) { r.real(); };
        m[{5, 15}] = [](params_reader& r, decoding_state&) { require(r.vdc() >= 0, "negative CHARACTER HEIGHT"); };
        m[{5, 16}] = [](params_reader& r, decoding_state&) {
            double ux = r.vdc(), uy = r.vdc(), bx = r.vdc(), by = r.vdc();
            require(ux * by - uy * bx != 0, "CHARACTER ORIENTATION vectors zero or parallel");
        };
        m[{5, 17}] = [](params_reader& r, decoding_state&) { enum_range(r, 0, 3, "TEXT PATH not 0..3"); };
        m[{5, 18}] = [](params_reader& r, decoding_state&) {
            enum_range(r, 0, 4, "horizontal TEXT ALIGNMENT not 0..4");
            enum_range(r, 0, 6, "vertical TEXT ALIGNMENT not 0..6");
            r.real(), r.real();
        };
        m[{5, 22}] = [](params_reader& r, decoding_state&) { enum_range(r, 0, 4, "INTERIOR STYLE not 0..4"); };
        m[{5, 30}] = [](params_reader& r, decoding_state&) { enum_range(r, 0, 1, "EDGE VISIBILITY not 0 or 1"); };
        m[{5, 31}] = [](params_reader& r, decoding_state&) { r.point(); };
        m[{5, 33}] = [](params_reader& r, decoding_state&) { r.vdc(), r.vdc(), r.vdc(), r.vdc(); };
        m[{5, 35}] = [](params_reader& r, decoding_state&) {
            while (!r.at_end()) {
                enum_range(r, 0, 17, "aspect source flag type not 0..17");
                enum_range(r, 0, 1, "aspect source flag not 0 or 1");
            }
        };
        // Escape and external elements.
        m[{6, 1}] = [](params_reader& r, decoding_state&) { r.integer(), r.string(); };
        m[{7, 1}] = [](params_reader& r, decoding_state&) {
            enum_range(r, 0, 1, "MESSAGE action flag not 0 or 1");
            r.string();
        };
        m[{7, 2}] = [](params_reader& r, decoding_state&) { r.integer(), r.string(); };
        return m;
    }();
    return h;
}

// Every element of version 1: the decoded ones and the few whose parameter
// lists this checker does not take apart (it reports them when met).
bool legal_element(key k) {
    static const std::set<key> undecoded = {{1, 12}, {4, 8}, {4, 9}, {4, 10}, {5, 32}, {5, 34}};
    return handlers().count(k) || undecoded.count(k) || k == key{0, 0};
}

std::string describe(const cgm_element& e, const std::string& what) {
    std::ostringstream s;
    s << "element " << e.clss << "/" << e.id << " at offset " << e.offset << ": " << what;
    return s.str();
}

}  // namespace

std::string cgm_check(const std::vector<cgm_element>& elements) {
    if (elements.empty()) return "empty metafile";
    enum { metafile_descriptor, picture_descriptor, picture_body, between_pictures, ended } state = metafile_descriptor;
    decoding_state decoding;
    std::set<key> declared;
    bool list_seen = false, drawing_set = false;
    int pictures = 0;

    for (std::size_t i = 0; i < elements.size(); ++i) {
        const cgm_element& e = elements[i];
        const key k{e.clss, e.id};
        if (!e.long_form && e.length > 30) return describe(e, "short form longer than 30");
        if (!legal_element(k)) return describe(e, "not an element of the metafile standard");
        if (k == key{0, 0}) continue;  // no-op: anywhere, any parameters

        // Order.
        if (i == 0 && k != key{0, 1}) return describe(e, "the first element is not BEGIN METAFILE");
        if (i == 1 && k != key{1, 1}) return describe(e, "METAFILE VERSION does not follow BEGIN METAFILE");
        if (i > 0 && k == key{0, 1}) return describe(e, "a second BEGIN METAFILE");
        if (i > 1 && k == key{1, 1}) return describe(e, "a second METAFILE VERSION");
        const bool escape_or_external = e.clss == 6 || e.clss == 7;
        switch (state) {
        case metafile_descriptor:
            if (i == 0 || e.clss == 1 || (escape_or_external && i > 1)) break;
            if (!list_seen) return describe(e, "the metafile descriptor has no METAFILE ELEMENT LIST");
            if (k == key{0, 3}) {
                state = picture_descriptor;
                ++pictures;
                decoding.begin_picture();
            } else if (k == key{0, 2}) {
                state = ended;
            } else {
                return describe(e, "not allowed in the metafile descriptor");
            }
            break;
        case picture_descriptor:
            if (e.clss == 2 || escape_or_external) break;
            if (k != key{0, 4}) return describe(e, "not allowed in the picture descriptor");
            state = picture_body;
            break;
        case picture_body:
            if (e.clss == 3 || e.clss == 4 || e.clss == 5 || escape_or_external) break;
            if (k != key{0, 5}) return describe(e, "not allowed in a picture body");
            state = between_pictures;
            break;
        case between_pictures:
            if (k == key{0, 3}) {
                state = picture_descriptor;
                ++pictures;
                decoding.begin_picture();
            } else if (k == key{0, 2}) {
                state = ended;
            } else {
                return describe(e, "neither BEGIN PICTURE nor END METAFILE after END PICTURE");
            }
            break;
        case ended:
            return describe(e, "element after END METAFILE");
        }

        // Declared in the element list: every element after it (the list
        // itself stands in the descriptor, before any picture).
        if (list_seen && !drawing_set && !declared.count(k))
            return describe(e, "not declared in the METAFILE ELEMENT LIST");

        // Parameters.
        auto h = handlers().find(k);
        if (h == handlers().end()) return describe(e, "an element this checker does not decode");
        params_reader r(e, decoding);
        try {
            h->second(r, decoding);
        } catch (const violation& v) {
            return describe(e, v.what());
        }
        if (!r.at_end())
            return describe(e, std::to_string(r.left()) + " parameter bytes left over after the parameters");

        if (k == key{1, 11}) {
            // Decoded again for the pairs, at the index precision declared.
            params_reader pairs(e, decoding);
            long n = pairs.integer();
            for (long j = 0; j < n; ++j) {
                key d{static_cast<int>(pairs.index()), static_cast<int>(pairs.index())};
                if (d.first == -1 && d.second >= 0 && d.second <= 2) {
                    drawing_set = true;
                } else if (!legal_element(d)) {
                    return describe(e, "declares a pair that is not an element of the standard");
                }
                declared.insert(d);
            }
            list_seen = true;
        }
    }
    if (state != ended) return "metafile does not end with END METAFILE";
    if (pictures < 1) return "no picture";
    return "";
}

std::string cgm_check_file(const std::string& path) {
    std::string error;
    auto elements = cgm_walk(read_file(path), error);
    if (!error.empty()) return error;
    return cgm_check(elements);
}

std::vector<cgm_text> cgm_texts(const std::vector<cgm_element>& elements) {
    std::vector<cgm_text> out;
    for (const cgm_element& e : elements) {
        if (e.clss != 4 || e.id != 4 || e.length < 7) continue;
        cgm_text t;
        t.x = e.word(0);
        t.y = e.word(1);
        std::size_t n = e.params[6];
        t.text.assign(e.params.begin() + 7, e.params.begin() + 7 + std::min(n, e.params.size() - 7));
        out.push_back(t);
    }
    return out;
}

}  // namespace plot_test
