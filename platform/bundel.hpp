// An application bundle on disk: a folder with Contents/Info.plist (XML or
// binary) and its resources in Contents/Resources.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zindra::platform {

// One value of the Info dictionary, as far as the adapters read it.
struct InfoAnders {};
using InfoWaarde = std::variant<std::string, double, bool, InfoAnders>;

class Bundel {
public:
    // None when `pad` is no folder. A folder without a readable Info.plist is a
    // bundle without identifier.
    static std::optional<Bundel> open(const std::string& pad);

    const std::string& pad() const { return pad_; }
    // The bundle identifier; none when absent, not a string or empty.
    std::optional<std::string> id() const;
    std::optional<InfoWaarde> info(std::string_view sleutel) const;
    std::string bronnen_pad() const { return pad_ + "/Contents/Resources"; }

    Bundel(Bundel&&) noexcept;
    Bundel& operator=(Bundel&&) noexcept;
    ~Bundel();

private:
    Bundel(std::string pad, void* info) : pad_(std::move(pad)), info_(info) {}
    std::string pad_;
    void* info_ = nullptr;  // the parsed dictionary, owned
};

// The boolean reading of a number or a text (a text counts as true when it
// starts with Y, y, T, t or a digit 1-9, after white space, a sign and zeros).
std::optional<bool> als_waarheid(const InfoWaarde& w);

}  // namespace zindra::platform
