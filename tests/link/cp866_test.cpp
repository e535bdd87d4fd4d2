// The user text's code page.
#include "link/cp866.h"

#include <gtest/gtest.h>

namespace k5861 {
namespace {

using namespace std::string_literals;

// Bytes 0x80..0xFF of the code page as they should read, written out independently of the table.
const std::string kUpperHalf =
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0";

TEST(Cp866, UpperHalfReadsAsTheCodePage) {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  EXPECT_EQ(Cp866ToUtf8(bytes), kUpperHalf);
  EXPECT_EQ(Utf8ToCp866(kUpperHalf), bytes);
}

TEST(Cp866, EveryNonZeroByteSurvivesTheRoundTrip) {
  std::string bytes;
  for (int b = 1; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  const std::string utf8 = Cp866ToUtf8(bytes);
  EXPECT_EQ(Utf8ToCp866(utf8), bytes);
  // ASCII stays itself.
  EXPECT_EQ(utf8.substr(0, 0x7F), bytes.substr(0, 0x7F));
}

TEST(Cp866, Conversions) {
  struct Row {
    std::string utf8;
    std::string oem;
  };
  const Row rows[] = {
      {"Привет, мир!", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!"},
      {"ЁжИК ёж", "\xF0\xA6\x88\x8A \xF1\xA6"},
      {"Uном=100 В", "U\xAD\xAE\xAC=100 \x82"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Utf8ToCp866(row.utf8), row.oem) << row.utf8;
    EXPECT_EQ(Cp866ToUtf8(row.oem), row.utf8) << row.utf8;
  }
}

TEST(Cp866, TextEndsAtTheFirstZero) {
  EXPECT_EQ(Cp866ToUtf8("AB\0CD"s), "AB");
  EXPECT_EQ(Cp866ToUtf8("\0AB"s), "");
  EXPECT_EQ(Cp866ToUtf8("\x80\x81\0\x82"s), "АБ");
}

TEST(Cp866, WhatTheCodePageLacksBecomesAQuestionMark) {
  struct Row {
    std::string utf8;
    std::string oem;
  };
  const Row rows[] = {
      {"5 €", "5 ?"},  // not in the code page
      {"日本", "??"},  // one mark per character, not per byte
      {"ä😀x", "??x"},  // two- and four-byte sequences
      {"\xC3", "?"},   // cut short at the end
      {"\xE2\x82"
       "A",
       "?A"},  // cut short before a new character
      {"\x80"
       "A",
       "?A"},                 // stray continuation byte
      {"\xC0\xAF", "??"},     // overlong '/': invalid lead, then a stray byte
      {"\xED\xA0\x80", "?"},  // surrogate
      {"\xF8\x88\x80\x80\x80", "?????"},
  };
  for (const auto& row : rows) EXPECT_EQ(Utf8ToCp866(row.utf8), row.oem) << row.utf8;
}

TEST(Cp866, CharactersTheCodePageLacksAreNamedOnce) {
  const struct {
    std::string text;
    std::vector<std::string> missing;
  } rows[] = {
      {"Щит 3, ввод №2 ?", {}},
      {kUpperHalf, {}},
      {"Café é", {"é"}},
      {"Ток 中文 😀 中", {"中", "文", "😀"}},
      {"a\xFF b \xC3", {"\uFFFD"}},  // malformed sequences, named as the replacement sign
      {"Ü€", {"Ü", "€"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CharactersOutsideCp866(row.text), row.missing);
  }
}

}  // namespace
}  // namespace k5861
