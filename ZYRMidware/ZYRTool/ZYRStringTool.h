#pragma once
// Text validators, file appending and the name digest of the log files.
// (Measuring a text in a font belongs to the UI kit.)

#include <cstdint>
#include <string>
#include <string_view>

// True when the whole text matches the pattern.
bool isMatchWithRegularExpression(std::string_view text, std::string_view pattern);
// "[-]{0,1}[0-9]*": an optional minus and digits, so "" and "-" pass too.
bool isIntValue(std::string_view text);
// "[0-9]+".
bool isUnsignedIntValue(std::string_view text);
// An optional minus, digits, an optional point and up to N decimals
// (N = 0: no decimals after the point; N < 0: any number of decimals).
bool isFloatValueWithDigitNum(std::string_view text, int digitNum);
// The same without the minus and with at least one digit before the point.
bool isUnsignedFloatValueWithDigitNum(std::string_view text, int digitNum);
// True when `subString` occurs in `text`.
bool containSubString(std::string_view text, std::string_view subString);

// Appends the text's UTF-8 bytes and one zero byte to the file (created
// when missing), flushed and closed. Nothing for an empty path or a file
// that cannot be opened.
void appendToFile(std::string_view text, const std::string& path);
// The same; with `withEncryption` each byte (the zero byte too) is written
// as a 16-bit code of the log scrambler.
void appendToFile(std::string_view text, const std::string& path, bool withEncryption);

// The 16-byte MD5 digest of the text's bytes.
std::string md5Digest(std::string_view text);
// A 32-bit number from the MD5 digest of the text: its first four bytes,
// little-endian.
std::uint32_t md5Hash(std::string_view text);
