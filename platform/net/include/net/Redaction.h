#pragma once
// Secrets out of log lines: what names a request in a log shows the values
// of "token", "access_token", "refresh_token", "password", "client_secret"
// and "code" as "***".

#include <string>

#include "net/Http.h"

namespace net {

// The URL with those parameters' values (in the query and in a fragment of
// key=value pairs) and the password of a user-info part as "***". Names match
// exactly (case-sensitive), after percent-decoding; the rest stays as it is.
std::string redactedURL(const std::string& url);

// An x-www-form-urlencoded body ("a=1&password=x") redacted the same way.
std::string redactedFormBody(const std::string& body);
// Form pairs as formEncode writes them, redacted.
std::string redactedForm(const Pairs& pairs);

// True for one of the names above.
bool isSecretParameterName(const std::string& decodedName);

}  // namespace net
