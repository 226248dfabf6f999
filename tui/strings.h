// Small string-editing routines of the line editor, the file chooser and the
// formatters. Positions count from 0.
#pragma once
#include <cstdint>
#include <string>

namespace tui {

// Insert ch before position pos (at the end when pos is past it).
void insert_char(std::string& string, int pos, char ch);
// Insert string2 before position pos. A position past the end is a
// programming error: prints "String error" and ends the program, status 1.
void insert_chars(std::string& string, int pos, const std::string& string2);
// Remove the character at pos; nothing when pos is at or past the end.
void delete_char(std::string& string, int pos);
// Remove length characters from pos; when fewer remain, cut at pos; nothing
// when pos is past the end.
void delete_chars(std::string& string, int pos, int length);
// delete_chars, then insert_chars of newstr at the same position.
void switch_chars(std::string& string, int pos, int length, const std::string& newstr);
// Replace the first occurrence of oldstr by newstr; nothing when absent.
void replace_chars(std::string& string, const std::string& oldstr, const std::string& newstr);
// dest becomes len characters of source from pos (fewer at its end).
void mid_str(std::string& dest, const std::string& source, int pos, int len);
// dest becomes the last len characters of source (all of it when shorter).
void right_str(std::string& dest, const std::string& source, int len);
// dest becomes the first len characters of source (all of it when shorter).
void left_str(std::string& dest, const std::string& source, int len);
// Remove trailing blanks, then leading blanks.
void strip_spaces(std::string& string);
// Exchange two 16-bit integers.
void swap(std::int16_t& x, std::int16_t& y);

}  // namespace tui
