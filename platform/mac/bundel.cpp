/*
 * Opens a bundle folder, parses its Info.plist with libplist and answers typed questions about the
 * top-level dictionary. A missing, oversized or unusable Info.plist leaves info_ null, and each
 * lookup then finds nothing, so callers need no separate test. The object owns the parsed tree:
 * moving hands it over, and the last holder frees it.
 */
#include "platform/mac/bundel.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include <plist/plist.h>

namespace zindra::platform::mac {

namespace {
// A larger Info.plist is not a real one; it is not read.
constexpr std::uintmax_t max_info = 1u << 20;
}  // namespace

std::optional<Bundel> Bundel::open(const std::string& pad) {
    std::error_code fout;
    if (!std::filesystem::is_directory(pad, fout)) return std::nullopt;
    std::string info_pad = pad + "/Contents/Info.plist";
    plist_t info = nullptr;
    auto grootte = std::filesystem::file_size(info_pad, fout);
    // The size is tested before anything is read. A file of exactly 1048576 bytes still passes,
    // and the limit keeps the later cast to 32 bits from losing anything.
    if (!fout && grootte <= max_info) {
        std::ifstream in(info_pad, std::ios::binary);
        std::string tekst((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A stream that did not open is neither good nor at its end, so nothing is parsed and info
        // stays null.
        if (in.good() || in.eof()) plist_from_memory(tekst.data(), static_cast<std::uint32_t>(tekst.size()), &info);
        // A property list may have an array or a plain value at its root; the lookups by key need
        // a dictionary.
        if (info && plist_get_node_type(info) != PLIST_DICT) {
            plist_free(info);
            info = nullptr;
        }
    }
    return Bundel(pad, info);
}

Bundel::Bundel(Bundel&& b) noexcept : pad_(std::move(b.pad_)), info_(std::exchange(b.info_, nullptr)) {}
Bundel& Bundel::operator=(Bundel&& b) noexcept {
    // Without this test a move onto itself would free the tree and then keep the pointer to it.
    if (this != &b) {
        if (info_) plist_free(static_cast<plist_t>(info_));
        pad_ = std::move(b.pad_);
        info_ = std::exchange(b.info_, nullptr);
    }
    return *this;
}
Bundel::~Bundel() {
    if (info_) plist_free(static_cast<plist_t>(info_));
}

namespace {
void* waarde_van(void* info, std::string_view sleutel) {
    if (!info) return nullptr;
    // The copy gives the C function a closing zero, which a string_view need not have. The item
    // found still belongs to the dictionary and must not be freed.
    return plist_dict_get_item(static_cast<plist_t>(info), std::string(sleutel).c_str());
}
}  // namespace

std::optional<std::string> Bundel::info_tekst(std::string_view sleutel) const {
    auto w = static_cast<plist_t>(waarde_van(info_, sleutel));
    if (!w || plist_get_node_type(w) != PLIST_STRING) return std::nullopt;
    std::uint64_t n = 0;
    // The pointer leads into the node itself; the text is copied by its length, so the result
    // outlives the bundle.
    const char* p = plist_get_string_ptr(w, &n);
    return p ? std::string(p, n) : std::string();
}

std::optional<bool> Bundel::info_waarheid(std::string_view sleutel) const {
    auto w = static_cast<plist_t>(waarde_van(info_, sleutel));
    if (!w) return std::nullopt;
    switch (plist_get_node_type(w)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(w, &b);
            return b != 0;
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(w, &u);
            return u != 0;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(w, &d);
            return d != 0;
        }
        case PLIST_STRING: return tekst_als_waarheid(*info_tekst(sleutel));
        default: return std::nullopt;
    }
}

std::optional<std::string> Bundel::id() const {
    auto s = info_tekst("CFBundleIdentifier");
    if (!s || s->empty()) return std::nullopt;
    return s;
}

// For " -007" the space, the sign and the zeros are skipped and the 7 makes it true; "00" runs out
// and is false. One sign is skipped at most, so "--1" stops at the second and is false.
bool tekst_als_waarheid(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace zindra::platform::mac
