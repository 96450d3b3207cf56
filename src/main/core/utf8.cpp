/*
 * Decodes, checks and re-encodes UTF-8. `lead_rule` gives, for each acceptable lead byte, the
 * number of continuation bytes, the allowed range of the second byte and the payload bits of the
 * lead. `decode_utf8` walks those continuation bytes. `append_valid_utf8_char` and `to_valid_utf8`
 * build on it to copy well-formed characters and replace each ill-formed run with one U+FFFD.
 */
#include "main/core/utf8.h"

namespace tallowick::core {
namespace {

struct LeadRule {
  std::size_t continuations;
  unsigned char second_low;  // allowed range of the second byte
  unsigned char second_high;
  char32_t initial;
};

// Well-formed byte sequences as the Unicode standard tabulates them.
bool lead_rule(unsigned char lead, LeadRule& rule) {
  // C0 and C1 are refused as leads because they could only begin overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    rule = {1, 0x80, 0xBF, static_cast<char32_t>(lead & 0x1F)};
  } else if (lead == 0xE0) {
    // The second byte must be at least A0 after E0; anything lower would be an overlong three-byte
    // form.
    rule = {2, 0xA0, 0xBF, 0};
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    rule = {2, 0x80, 0xBF, static_cast<char32_t>(lead & 0x0F)};
  } else if (lead == 0xED) {
    // Limiting the second byte to 80..9F excludes the surrogate range D800..DFFF. The initial
    // value 0x0D is 0xED & 0x0F.
    rule = {2, 0x80, 0x9F, 0x0D};
  } else if (lead == 0xF0) {
    // The second byte must be at least 90 after F0; anything lower would be an overlong four-byte
    // form.
    rule = {3, 0x90, 0xBF, 0};
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    rule = {3, 0x80, 0xBF, static_cast<char32_t>(lead & 0x07)};
  } else if (lead == 0xF4) {
    // Limiting the second byte to 80..8F keeps code points at or below 0x10FFFF.
    rule = {3, 0x80, 0x8F, 4};
  } else {
    return false;
  }
  return true;
}

}  // namespace

DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    return {lead, 1, true};
  }
  LeadRule rule{};
  if (!lead_rule(lead, rule)) {
    return {0, 1, false};
  }

  char32_t code_point = rule.initial;
  std::size_t length = 1;
  for (std::size_t i = 0; i < rule.continuations; ++i) {
    // The text ends mid-character. `length` counts the lead plus the continuations accepted so
    // far, so a trailing E2 82 reports 2 bytes, invalid.
    if (pos + length >= text.size()) {
      return {0, length, false};
    }
    const auto byte = static_cast<unsigned char>(text[pos + length]);
    const unsigned char low = i == 0 ? rule.second_low : 0x80;
    const unsigned char high = i == 0 ? rule.second_high : 0xBF;
    if (byte < low || byte > high) {
      // The offending byte is not counted, so it is decoded afresh as the start of the next
      // character. For E2 41, the result is length 1 and the 'A' survives.
      return {0, length, false};
    }
    // For example, E2 82 AC starts at 0x02, becomes (0x02<<6)|0x02 = 0x82, then (0x82<<6)|0x2C =
    // 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
    ++length;
  }
  return {code_point, length, true};
}

// Chooses the encoding length from the code point's range. U+FFFD takes the three-byte branch and
// gives EF BF BD.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t append_valid_utf8_char(std::string& out, std::string_view text, std::size_t pos) {
  const DecodedChar c = decode_utf8(text, pos);
  if (c.valid) {
    out.append(text.substr(pos, c.length));
  } else {
    append_utf8(out, U'\uFFFD');
  }
  return c.length;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  // This is enough when nothing is replaced. A replacement of one or two bytes writes three, so
  // the string may still grow.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    pos += append_valid_utf8_char(out, text, pos);
  }
  return out;
}

}  // namespace tallowick::core
