#pragma once
// Byte-pattern search of the middleware: the offset of the first match, or -1.

#include <cstdint>

// Tries positions 0 .. textLength - patternLength in order. A pattern of
// length 0 or less matches at 0; a text shorter than the pattern gives -1.
int zyr_find_bytes(const std::uint8_t* text, int textLength, const std::uint8_t* pattern, int patternLength);

// The same result by Knuth-Morris-Pratt. `failureTable` is scratch of at
// least textLength + 1 bytes: it is first filled with 0xFF, then the
// pattern's failure function goes into its first patternLength entries,
// one byte each, 0xFF standing for -1. Patterns longer than 255 bytes, or
// longer than the table, give -1.
int zyr_kmp_search(const std::uint8_t* text, int textLength, const std::uint8_t* pattern, int patternLength,
                   std::uint8_t* failureTable);
