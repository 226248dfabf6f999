// Build-time generator of the CP437 fonts: writes a C++ source with the 8x8,
// 8x14 and 8x16 bitmaps.
//
// The 8x8 and 8x14 fonts are the VGA/MDA bitmaps that libaa exports, already
// in CP437 order. The 8x16 font is a console font (PSF 1 or 2, plain or
// gzipped) whose glyphs are found through its Unicode table, so any glyph
// order works. Every one of the 256 glyphs must be present: a code that the
// console font does not cover, or a glyph that is blank where CP437 has a
// visible character, fails the build.
#include <aalib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using glyph_table = std::vector<std::vector<std::uint8_t>>;  // 256 glyphs

bool blank_allowed(int code) { return code == 0 || code == 32 || code == 255; }

bool read_gz(const std::string& path, std::vector<std::uint8_t>& bytes) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    gzclose(f);
    return n == 0;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// Decode one UTF-8 sequence starting at b[i]; advances i.
char32_t next_utf8(const std::vector<std::uint8_t>& b, std::size_t& i) {
    std::uint8_t c = b[i++];
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t v = extra == 3 ? c & 7 : extra == 2 ? c & 15 : extra == 1 ? c & 31 : c;
    for (int k = 0; k < extra && i < b.size(); ++k) v = (v << 6) | (b[i++] & 0x3F);
    return v;
}

// Glyphs of a PSF console font keyed by the Unicode code points it declares
// for them (single code points only; sequences are skipped).
bool read_psf(const std::string& path, int height, std::map<char32_t, std::vector<std::uint8_t>>& by_code,
              std::string& error) {
    std::vector<std::uint8_t> b;
    if (!read_gz(path, b)) {
        error = path + ": cannot read";
        return false;
    }
    std::size_t glyphs = 0, charsize = 0, offset = 0;
    bool unicode = false, psf2 = false;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        glyphs = (b[2] & 1) ? 512 : 256;
        unicode = (b[2] & 2) != 0;
        charsize = b[3];
        offset = 4;
    } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572u) {
        psf2 = true;
        offset = le32(b, 8);
        unicode = (le32(b, 12) & 1) != 0;
        glyphs = le32(b, 16);
        charsize = le32(b, 20);
        if (le32(b, 24) != std::uint32_t(height) || le32(b, 28) != 8) {
            error = path + ": not an 8x" + std::to_string(height) + " font";
            return false;
        }
    } else {
        error = path + ": not a PSF console font";
        return false;
    }
    if (charsize != std::size_t(height)) {
        error = path + ": glyphs are " + std::to_string(charsize) + " bytes, expected " + std::to_string(height);
        return false;
    }
    if (!unicode) {
        error = path + ": the font has no Unicode table";
        return false;
    }
    std::size_t table = offset + glyphs * charsize;
    if (b.size() < table) {
        error = path + ": truncated glyph data";
        return false;
    }
    std::size_t i = table;
    for (std::size_t g = 0; g < glyphs && i < b.size(); ++g) {
        std::vector<std::uint8_t> bitmap(b.begin() + offset + g * charsize, b.begin() + offset + (g + 1) * charsize);
        bool in_sequence = false;
        while (i < b.size()) {
            char32_t c;
            if (psf2) {
                if (b[i] == 0xFF) {
                    ++i;
                    break;
                }
                if (b[i] == 0xFE) {
                    ++i;
                    in_sequence = true;
                    continue;
                }
                c = next_utf8(b, i);
            } else {
                if (i + 1 >= b.size()) {
                    i = b.size();
                    break;
                }
                c = b[i] | (b[i + 1] << 8);
                i += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
            }
            if (!in_sequence && !by_code.count(c)) by_code[c] = bitmap;
        }
    }
    return true;
}

bool from_aa(const aa_font& font, int height, glyph_table& out, std::string& error) {
    if (font.height != height) {
        error = std::string("libaa font ") + font.shortname + " has height " + std::to_string(font.height);
        return false;
    }
    out.assign(256, std::vector<std::uint8_t>(height));
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < height; ++r) out[c][r] = font.data[c * height + r];
    return true;
}

bool check_present(const glyph_table& t, const std::string& name, std::string& error) {
    if (t.size() != 256) {
        error = name + ": " + std::to_string(t.size()) + " glyphs instead of 256";
        return false;
    }
    for (int c = 0; c < 256; ++c) {
        bool blank = true;
        for (auto row : t[c]) blank = blank && row == 0;
        if (blank && !blank_allowed(c)) {
            error = name + ": glyph " + std::to_string(c) + " is missing (blank)";
            return false;
        }
    }
    return true;
}

void emit(std::FILE* f, const char* name, int height, const glyph_table& t) {
    std::fprintf(f, "const std::uint8_t %s[256][%d] = {\n", name, height);
    for (int c = 0; c < 256; ++c) {
        std::fprintf(f, "    {");
        for (int r = 0; r < height; ++r) std::fprintf(f, "%s0x%02X", r ? ", " : "", t[c][r]);
        std::fprintf(f, "},  // %d\n", c);
    }
    std::fprintf(f, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_generator CONSOLE_FONT_8x16.psf[.gz] OUTPUT.cpp\n");
        return 2;
    }
    std::string error;
    glyph_table f8, f14, f16;
    std::map<char32_t, std::vector<std::uint8_t>> psf;
    bool ok = from_aa(aa_font8, 8, f8, error) && from_aa(aa_font14, 14, f14, error) &&
              read_psf(argv[1], 16, psf, error);
    if (ok) {
        f16.assign(256, std::vector<std::uint8_t>(16, 0));
        for (int c = 1; c < 256 && ok; ++c) {
            auto it = psf.find(platform::cp437_unicode[c]);
            if (it == psf.end()) {
                error = std::string(argv[1]) + ": no glyph for CP437 code " + std::to_string(c);
                ok = false;
            } else {
                f16[c] = it->second;
            }
        }
    }
    ok = ok && check_present(f8, "8x8 font", error) && check_present(f14, "8x14 font", error) &&
         check_present(f16, "8x16 font", error);
    if (!ok) {
        std::fprintf(stderr, "font_generator: %s\n", error.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "font_generator: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated by tools/font_generator from libaa's VGA fonts and the console\n"
                      "// font; do not edit.\n#include \"platform/fonts.h\"\n\nnamespace platform {\n\n");
    emit(out, "font_8x8", 8, f8);
    emit(out, "font_8x14", 14, f14);
    emit(out, "font_8x16", 16, f16);
    std::fprintf(out, "}  // namespace platform\n");
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "font_generator: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
