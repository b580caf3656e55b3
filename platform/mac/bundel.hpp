// An application bundle on disk: a folder with Contents/Info.plist (XML or
// binary) and its resources in Contents/Resources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zindra::platform::mac {

class Bundel {
public:
    // None when `pad` is no folder. A folder without a readable Info.plist is a
    // bundle without identifier.
    static std::optional<Bundel> open(const std::string& pad);

    const std::string& pad() const { return pad_; }
    // The bundle identifier; none when absent, not a string or empty.
    std::optional<std::string> id() const;
    // An Info value that is a string.
    std::optional<std::string> info_tekst(std::string_view sleutel) const;
    // An Info value read as a truth: a boolean, a number (not 0) or a string
    // (true when it starts with Y, y, T, t or a digit 1-9, after white space,
    // a sign and zeros); none for an absent value or another type.
    std::optional<bool> info_waarheid(std::string_view sleutel) const;
    std::string bronnen_pad() const { return pad_ + "/Contents/Resources"; }

    Bundel(Bundel&&) noexcept;
    Bundel& operator=(Bundel&&) noexcept;
    ~Bundel();

private:
    Bundel(std::string pad, void* info) : pad_(std::move(pad)), info_(info) {}
    std::string pad_;
    void* info_ = nullptr;  // the parsed dictionary, owned
};

// The truth of a string as above.
bool tekst_als_waarheid(std::string_view s);

}  // namespace zindra::platform::mac
