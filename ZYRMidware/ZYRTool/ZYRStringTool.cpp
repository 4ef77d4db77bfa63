/*
 * Validates numeric texts with whole-string patterns, appends texts to files and derives numbers
 * from MD5 digests. Appending and scrambling depend on each other: appendToFile asks the scrambler
 * for codes, and the scrambler takes its seed from md5Hash of the path's file name.
 */
#include "ZYRMidware/ZYRTool/ZYRStringTool.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRLogScrambler.h"
#include "fnd/Format.h"
#include "fnd/Regex.h"

bool isMatchWithRegularExpression(std::string_view text, std::string_view pattern) {
    return fnd::matchesWholeString(text, pattern);
}

bool isIntValue(std::string_view text) { return fnd::matchesWholeString(text, "[-]{0,1}[0-9]*"); }

bool isUnsignedIntValue(std::string_view text) { return fnd::matchesWholeString(text, "[0-9]+"); }

bool isFloatValueWithDigitNum(std::string_view text, int digitNum) {
    // With digitNum 2 the last part becomes [0-9]{0,2}, so "3.14" passes and "3.141" fails.
    if (digitNum > 0) return fnd::matchesWholeString(text, fnd::format("[-]{0,1}[0-9]*[.]{0,1}[0-9]{0,%d}", digitNum));
    if (digitNum == 0) return fnd::matchesWholeString(text, "[-]{0,1}[0-9]*[.]{0,1}");
    return fnd::matchesWholeString(text, "[-]{0,1}[0-9]*[.]{0,1}[0-9]*");
}

bool isUnsignedFloatValueWithDigitNum(std::string_view text, int digitNum) {
    if (digitNum > 0) return fnd::matchesWholeString(text, fnd::format("[0-9]+[.]{0,1}[0-9]{0,%d}", digitNum));
    if (digitNum == 0) return fnd::matchesWholeString(text, "[0-9]+[.]{0,1}");
    return fnd::matchesWholeString(text, "[0-9]+[.]{0,1}[0-9]*");
}

bool containSubString(std::string_view text, std::string_view subString) {
    return text.find(subString) != std::string_view::npos;
}

void appendToFile(std::string_view text, const std::string& path) { appendToFile(text, path, false); }

void appendToFile(std::string_view text, const std::string& path, bool withEncryption) {
    if (path.empty()) return;
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    // The path counts only on the process's first scrambled write, where it fixes the seed. The
    // zero byte is already in place, so "ab" takes 3 bytes plain and 6 scrambled.
    if (withEncryption) bytes = ZYRLogScrambler::shared(path).scramble(bytes);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    std::fclose(file);
}

std::string md5Digest(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest still yields 16 bytes, so md5Hash can index it and returns 0.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return std::string(16, '\0');
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::uint32_t md5Hash(std::string_view text) {
    const std::string digest = md5Digest(text);
    std::uint32_t hash = 0;
    // Runs from the fourth byte down to the first: 01 02 03 04 gives 0x04030201. The cast stops a
    // negative char from spreading its sign into the higher bits.
    for (int i = 3; i >= 0; --i) hash = (hash << 8) | static_cast<std::uint8_t>(digest[static_cast<std::size_t>(i)]);
    return hash;
}
