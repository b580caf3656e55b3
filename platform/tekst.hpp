// Small text rules the adapters share: ASCII case folding and Unicode white space.
#pragma once

#include <string>
#include <string_view>

namespace zindra::platform {

std::string klein_ascii(std::string_view s);
// Equal length, equal bytes after folding A-Z to a-z.
bool gelijk_ascii(std::string_view a, std::string_view b);
bool begint_ascii(std::string_view s, std::string_view prefix);
// Unicode White_Space trimmed from both ends; invalid UTF-8 is left as it is.
std::string_view trim_wit(std::string_view s);
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_uit_utf16(std::u16string_view u);
// Full Unicode lower-casing of UTF-8 text (invalid sequences replaced).
std::string klein_unicode(std::string_view s);

}  // namespace zindra::platform
