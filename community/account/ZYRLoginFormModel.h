#pragma once
// What the sign-in view decides without views: the checks that stop a
// sign-in or a sign-up, in their order; the return-key check of each field;
// the texts of a finished request. Answers are string-table keys, empty when
// there is nothing to say.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fnd/Error.h"

namespace ZYRLoginFormModel {

// A sign-up password's length in characters (not bytes).
inline constexpr std::size_t kPasswordMinLength = 6;
inline constexpr std::size_t kPasswordMaxLength = 20;

// Only emptiness: the service judges the e-mail of a sign-in.
std::string signInCheck(const std::string& email, const std::string& password);
// Filled in, a well-formed e-mail, the same password twice, then its length.
std::string signUpCheck(const std::string& email, const std::string& password, const std::string& confirmation);

enum class Field { SignInEmail, SignInPassword, SignUpEmail, SignUpPassword, Confirmation, Other };
struct ReturnCheck {
    std::string alertKey;
    bool emptiesField = false;  // a badly formed e-mail is taken away
};
ReturnCheck returnKeyCheck(Field field, const std::string& text);

// A finished request: what the pilot is told.
struct Outcome {
    enum class Kind { Succeeded, Cancelled, Failed };
    Kind kind = Kind::Failed;
    std::string textKey;  // Failed only
};
// `status` is the reply record's "status" (none without a record).
Outcome signInOutcome(bool success, const std::optional<fnd::Error>& error, std::optional<std::int64_t> status);
Outcome signUpOutcome(bool success, const std::optional<fnd::Error>& error, std::optional<std::int64_t> status);

// `text` without anything that looks like a tag, searched again until none is left.
std::string stringByStrippingHTML(const std::string& text);
// Characters of UTF-8 text.
std::size_t characterCount(const std::string& text);

}  // namespace ZYRLoginFormModel
