/*
 * Makes a compositor create a seat by giving it a virtual pointer, through hand-written tables for
 * the virtual-pointer protocol. The constructor connects, finds the pointer manager in the
 * registry, creates a pointer and then waits for a seat to be announced. The registry listener
 * stays active throughout, as the seat may appear only after the pointer exists. Staat holds the
 * connection and its proxies, and its destructor releases them.
 */
#include "virtuele_muis.hpp"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

namespace zindra::proef {

namespace {

// The two interfaces of the virtual-pointer protocol (version 1), as a
// client needs them: request names and signatures in the protocol's order.
extern const wl_interface muis_koppelvlak;
// The entries follow the arguments of create_virtual_pointer: the seat, then the new pointer.
const wl_interface* muis_maak_typen[] = {&wl_seat_interface, &muis_koppelvlak};
// Nine requests, the count given in muis_koppelvlak. The unused ones are listed too, as a
// request's number is its place here and destroy must come out at 8.
const wl_message muis_verzoeken[] = {{"motion", "uff", nullptr},      {"motion_absolute", "uuuuu", nullptr},
                                     {"button", "uuu", nullptr},      {"axis", "uuf", nullptr},
                                     {"frame", "", nullptr},          {"axis_source", "u", nullptr},
                                     {"axis_stop", "uu", nullptr},    {"axis_discrete", "uufi", nullptr},
                                     {"destroy", "", nullptr}};
// The '?' lets the seat be null; without it libwayland refuses a null object.
const wl_message muisbeheerder_verzoeken[] = {{"create_virtual_pointer", "?on", muis_maak_typen}};
const wl_interface muis_koppelvlak = {"zwlr_virtual_pointer_v1", 1, 9, muis_verzoeken, 0, nullptr};
const wl_interface muisbeheerder_koppelvlak = {"zwlr_virtual_pointer_manager_v1", 1, 1, muisbeheerder_verzoeken, 0, nullptr};

constexpr std::uint32_t muis_vernietig = 8, muis_maak = 0;

}  // namespace

// The seat is only noted as seen, never bound, so there is no proxy of it to release.
struct VirtueleMuis::Staat {
    wl_display* scherm = nullptr;
    wl_registry* register_ = nullptr;
    wl_proxy* beheerder = nullptr;
    wl_proxy* muis = nullptr;
    bool zitplaats = false;

    // Also runs when the constructor throws, so each handle is checked. The roundtrip delivers the
    // destroy request before the connection is closed.
    ~Staat() {
        if (muis) {
            wl_proxy_marshal_flags(muis, muis_vernietig, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
            wl_display_roundtrip(scherm);
        }
        if (beheerder) wl_proxy_destroy(beheerder);
        if (register_) wl_registry_destroy(register_);
        if (scherm) wl_display_disconnect(scherm);
    }

    static void globaal(void* data, wl_registry* r, std::uint32_t naam, const char* koppelvlak, std::uint32_t) {
        auto* s = static_cast<Staat*>(data);
        // Set by any seat, including one that was there before the pointer; the wait in the
        // constructor then ends at once.
        if (std::strcmp(koppelvlak, wl_seat_interface.name) == 0) s->zitplaats = true;
        if (std::strcmp(koppelvlak, muisbeheerder_koppelvlak.name) == 0 && !s->beheerder)
            s->beheerder = static_cast<wl_proxy*>(wl_registry_bind(r, naam, &muisbeheerder_koppelvlak, 1));
    }
    // Removals are ignored, but libwayland needs a function in this place.
    static void weg(void*, wl_registry*, std::uint32_t) {}
};

VirtueleMuis::VirtueleMuis(const std::string& socket) : s_(std::make_unique<Staat>()) {
    s_->scherm = wl_display_connect(socket.c_str());
    if (!s_->scherm) throw std::runtime_error("geen verbinding met " + socket);
    static const wl_registry_listener luisteraar = {&Staat::globaal, &Staat::weg};
    s_->register_ = wl_display_get_registry(s_->scherm);
    wl_registry_add_listener(s_->register_, &luisteraar, s_.get());
    wl_display_roundtrip(s_->scherm);
    // Only the manager is required at this point; a seat may still be missing.
    if (!s_->beheerder) throw std::runtime_error("de compositor biedt geen virtuele muis");
    // The first null is the seat left unnamed, the second the place of the new object's id.
    s_->muis = wl_proxy_marshal_flags(s_->beheerder, muis_maak, &muis_koppelvlak, 1, 0, nullptr, nullptr);
    // The seat the compositor makes for it is announced as a new global.
    for (int i = 0; i < 3 && !s_->zitplaats; ++i)
        if (wl_display_roundtrip(s_->scherm) < 0) break;
    // Reached after at most three roundtrips, or sooner when the connection fails.
    if (!s_->zitplaats) throw std::runtime_error("de compositor maakte geen zitplaats");
}

// Placed after Staat's definition, which unique_ptr needs to delete it.
VirtueleMuis::~VirtueleMuis() = default;

}  // namespace zindra::proef
