/*
 * Gives a compositor's seat a keyboard by speaking the virtual-keyboard protocol through
 * hand-written interface tables. The constructor connects, collects the seat and the keyboard
 * manager from the registry, creates the keyboard from both and hands over a keymap. Roundtrips
 * separate these steps, because the globals must have arrived before they are used and a refusal
 * shows only once the compositor has answered. All handles live in Staat, whose destructor takes
 * them down again.
 */
#include "virtueel_toetsenbord.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <stdexcept>

#include "app/basis/bestandsgreep.hpp"

namespace zindra::proef {

namespace {

// The two interfaces of the virtual-keyboard protocol (unstable v1), as a
// client needs them: request names and signatures in the protocol's order.
extern const wl_interface toetsenbord_koppelvlak;
// One entry per argument of "on": the seat object, then the interface of the new keyboard.
const wl_interface* maak_typen[] = {&wl_seat_interface, &toetsenbord_koppelvlak};
// In a signature 'u' is an unsigned number and 'h' a file descriptor, so keymap takes format,
// descriptor and size. No argument here is an object, hence no type lists.
const wl_message toetsenbord_verzoeken[] = {
    {"keymap", "uhu", nullptr}, {"key", "uuu", nullptr}, {"modifiers", "uuuu", nullptr}, {"destroy", "", nullptr}};
const wl_message beheerder_verzoeken[] = {{"create_virtual_keyboard", "on", maak_typen}};
// Version 1 with 4 requests and no events; the count must match the table above.
const wl_interface toetsenbord_koppelvlak = {"zwp_virtual_keyboard_v1", 1, 4, toetsenbord_verzoeken, 0, nullptr};
const wl_interface beheerder_koppelvlak = {"zwp_virtual_keyboard_manager_v1", 1, 1, beheerder_verzoeken, 0, nullptr};

// A request's number is its place in its table, so reordering a table changes these too: destroy
// is the fourth keyboard request, number 3.
constexpr std::uint32_t keymap_verzoek = 0, vernietig_verzoek = 3, maak_verzoek = 0;

}  // namespace

// Fields are filled one by one during construction. When the constructor throws halfway, s_ is
// already built and this destructor still runs, so it releases only what is set.
struct VirtueelToetsenbord::Staat {
    wl_display* scherm = nullptr;
    wl_registry* register_ = nullptr;
    wl_seat* zitplaats = nullptr;
    wl_proxy* beheerder = nullptr;
    wl_proxy* toetsenbord = nullptr;

    ~Staat() {
        if (toetsenbord) {
            // The flag frees the proxy in the same call; the roundtrip gets the request to the
            // compositor before the connection closes.
            wl_proxy_marshal_flags(toetsenbord, vernietig_verzoek, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
            wl_display_roundtrip(scherm);
        }
        if (beheerder) wl_proxy_destroy(beheerder);
        if (zitplaats) wl_seat_destroy(zitplaats);
        if (register_) wl_registry_destroy(register_);
        // Last, since the proxies above belong to this connection.
        if (scherm) wl_display_disconnect(scherm);
    }

    // Runs inside the roundtrip, once per global. Only the first seat and first manager are bound;
    // a second bind would overwrite the pointer and lose the first proxy.
    static void globaal(void* data, wl_registry* r, std::uint32_t naam, const char* koppelvlak, std::uint32_t) {
        auto* s = static_cast<Staat*>(data);
        if (std::strcmp(koppelvlak, wl_seat_interface.name) == 0 && !s->zitplaats)
            s->zitplaats = static_cast<wl_seat*>(wl_registry_bind(r, naam, &wl_seat_interface, 1));
        else if (std::strcmp(koppelvlak, beheerder_koppelvlak.name) == 0 && !s->beheerder)
            s->beheerder = static_cast<wl_proxy*>(wl_registry_bind(r, naam, &beheerder_koppelvlak, 1));
    }
    // Does nothing but must exist: libwayland aborts on an event whose listener entry is null.
    static void weg(void*, wl_registry*, std::uint32_t) {}
};

VirtueelToetsenbord::VirtueelToetsenbord(const std::string& socket) : s_(std::make_unique<Staat>()) {
    s_->scherm = wl_display_connect(socket.c_str());
    if (!s_->scherm) throw std::runtime_error("geen verbinding met " + socket);
    static const wl_registry_listener luisteraar = {&Staat::globaal, &Staat::weg};
    s_->register_ = wl_display_get_registry(s_->scherm);
    wl_registry_add_listener(s_->register_, &luisteraar, s_.get());
    // On return the compositor has announced the globals it had, so a null field below means it
    // has none.
    wl_display_roundtrip(s_->scherm);
    if (!s_->zitplaats || !s_->beheerder) throw std::runtime_error("de compositor biedt geen virtueel toetsenbord");

    // The trailing null holds the place of the new object's id, which libwayland fills in.
    s_->toetsenbord = wl_proxy_marshal_flags(s_->beheerder, maak_verzoek, &toetsenbord_koppelvlak, 1, 0,
                                             s_->zitplaats, nullptr);

    // The default keymap, handed over in a sealed memory file.
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* kaart = ctx ? xkb_keymap_new_from_names(ctx, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* tekst = kaart ? xkb_keymap_get_as_string(kaart, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    // Copied before the C string is freed. Failure at any of the three steps above ends as an
    // empty text, caught once everything is released.
    std::string inhoud = tekst ? tekst : "";
    std::free(tekst);
    if (kaart) xkb_keymap_unref(kaart);
    if (ctx) xkb_context_unref(ctx);
    if (inhoud.empty()) throw std::runtime_error("geen toetsenkaart");
    app::basis::Bestandsgreep kaartbestand(::memfd_create("zindra-toetsen", MFD_CLOEXEC));
    // The size counts the closing zero byte, which is written along: a text of 5 characters takes
    // 6 bytes.
    const auto grootte = inhoud.size() + 1;
    if (!kaartbestand || ::write(kaartbestand.fd(), inhoud.c_str(), grootte) != static_cast<ssize_t>(grootte))
        throw std::runtime_error("de toetsenkaart liet zich niet schrijven");
    // libwayland duplicates the descriptor while marshalling, so the local one need not outlive
    // this call.
    wl_proxy_marshal_flags(s_->toetsenbord, keymap_verzoek, nullptr, 1, 0,
                           static_cast<std::uint32_t>(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1), kaartbestand.fd(),
                           static_cast<std::uint32_t>(grootte));
    if (wl_display_roundtrip(s_->scherm) < 0) throw std::runtime_error("de compositor weigerde het toetsenbord");
}

// Defined here because unique_ptr needs the complete Staat to delete it.
VirtueelToetsenbord::~VirtueelToetsenbord() = default;

}  // namespace zindra::proef
