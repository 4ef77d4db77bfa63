/*
 * Settles, without touching a view, whether a form may be sent and which string-table key answers
 * a return key or a finished request. Nothing is kept between calls, so no order of calls is
 * needed. The tests in each function run in a fixed order and the first that applies gives the
 * answer; an empty key lets the caller go on.
 */
#include "community/account/ZYRLoginFormModel.h"

#include "community/account/NSString+ValidEmail.h"
#include "net/Http.h"

namespace ZYRLoginFormModel {

namespace {

// The reply statuses the texts name.
constexpr std::int64_t kSignInWrongPassword = 305;
constexpr std::int64_t kSignUpBadFormat = 200;
constexpr std::int64_t kSignUpKnownEmail = 306;

// A cancelled request carries an error too, so the outcome functions ask this before they take an
// error for a network failure.
bool isCancelled(const std::optional<fnd::Error>& error) { return error && error->code == net::kErrorCancelled; }

Outcome failed(std::string key) { return {Outcome::Kind::Failed, std::move(key)}; }

}  // namespace

std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    // Counts the bytes that begin a character: UTF-8 continuation bytes have the form 10xxxxxx and
    // are passed over. "é" is C3 A9, so C3 counts, A9 does not, and the result is 1.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string signInCheck(const std::string& email, const std::string& password) {
    if (email.empty() || password.empty()) return "register_alertNotFillInEnoughText";
    return {};
}

std::string signUpCheck(const std::string& email, const std::string& password, const std::string& confirmation) {
    if (email.empty() || password.empty() || confirmation.empty()) return "register_alertNotFillInEnoughText";
    if (!::isValidEmail(email)) return "register_alertNotValidEmailMsg";
    // Equality before length: a short mismatch is told as a mismatch.
    if (password != confirmation) return "register_alertPasswordNotTheSameMsg";
    // Both limits are allowed: 6 and 20 characters pass, 5 and 21 do not. Six two-byte letters are
    // 12 bytes and still count as 6.
    const std::size_t length = characterCount(password);
    if (length < kPasswordMinLength || length > kPasswordMaxLength) return "register_password_length";
    return {};
}

ReturnCheck returnKeyCheck(Field field, const std::string& text) {
    switch (field) {
    case Field::SignInEmail:
    case Field::SignUpEmail:
        if (!::isValidEmail(text)) return {"register_alertNotValidEmailMsg", true};
        return {};
    case Field::SignInPassword:
    case Field::SignUpPassword:
    case Field::Confirmation:
        if (text.empty()) return {"register_alertEmptyPasswordMsg", false};
        return {};
    case Field::Other: break;
    }
    return {};
}

Outcome signInOutcome(bool success, const std::optional<fnd::Error>& error, std::optional<std::int64_t> status) {
    if (success) return {Outcome::Kind::Succeeded, {}};
    if (isCancelled(error)) return {Outcome::Kind::Cancelled, {}};
    if (error) return failed("login_failed_by_network");
    // Without a record the status is empty, equals no number and falls through to the common text.
    if (status == kSignInWrongPassword) return failed("login_failed_password");
    return failed("login_failed_common");
}

Outcome signUpOutcome(bool success, const std::optional<fnd::Error>& error, std::optional<std::int64_t> status) {
    if (success) return {Outcome::Kind::Succeeded, {}};
    if (isCancelled(error)) return {Outcome::Kind::Cancelled, {}};
    if (error) return failed("register_failed_by_network");
    if (status == kSignUpBadFormat) return failed("register_failed_format_error");
    if (status == kSignUpKnownEmail) return failed("register_failed_repeat");
    return failed("register_failed_common");
}

std::string stringByStrippingHTML(const std::string& text) {
    // "<[^>]+>" by hand: a "<", at least one character that is not ">", then ">".
    std::string current = text;
    // Each pass that removes something shortens the text, so the loop ends. "a<b>c" becomes "ac"
    // in the first pass and the second finds nothing; "<>" and a "<" with no later ">" stay.
    for (bool changed = true; changed;) {
        changed = false;
        std::string out;
        out.reserve(current.size());
        for (std::size_t i = 0; i < current.size();) {
            if (current[i] == '<' && i + 1 < current.size() && current[i + 1] != '>') {
                const std::size_t close = current.find('>', i + 1);
                if (close != std::string::npos) {
                    i = close + 1;
                    changed = true;
                    continue;
                }
            }
            out += current[i++];
        }
        current = std::move(out);
    }
    return current;
}

}  // namespace ZYRLoginFormModel
