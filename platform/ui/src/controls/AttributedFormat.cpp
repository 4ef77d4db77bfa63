/*
 * Builds attributed text from a format: "Hi %@, 100%%" with "Bob" appends "Hi ", "Bob" and ",
 * 100%". Other uses of '%', including a trailing one, stay literal.
 */
#include "ui/AttributedFormat.h"

namespace ui {

AttributedString attributedFormat(const std::string& format, const std::vector<AttributedArgument>& args,
                                  const TextAttributes& formatAttributes) {
    AttributedString out;
    std::string literal;
    std::size_t next = 0;
    auto flush = [&] {
        out.append(literal, formatAttributes);
        literal.clear();
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                literal += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == '@') {
                // Pending literal text must go out before the argument to keep the order.
                flush();
                // A placeholder without an argument adds nothing. Plain strings are appended
                // without formatAttributes.
                if (next < args.size()) {
                    const auto& a = args[next];
                    if (const auto* s = std::get_if<std::string>(&a)) out.append(*s);
                    else out.append(std::get<AttributedString>(a));
                }
                ++next;
                ++i;
                continue;
            }
        }
        literal += format[i];
    }
    flush();
    return out;
}

}  // namespace ui
