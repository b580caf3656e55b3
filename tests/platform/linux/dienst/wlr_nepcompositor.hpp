// A compositor that offers only what the wlroots back end uses: a seat and
// the list of toplevels (the foreign-toplevel protocol, version 3), with
// toplevels the test makes up, each an app_id and a state. It honours
// minimise, or ignores it as phoc and sway do. Runs its own loop on a
// thread; every call from the test runs on that thread and waits for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zindra::proef {

class NepCompositor {
public:
    enum class Minimaliseren { Volgt, Genegeerd };
    // Lijst::Ontbreekt: a compositor without the list (cage).
    enum class Lijst { Aangeboden, Ontbreekt };
    // Listens on `socket` in the folder `runtime` (XDG_RUNTIME_DIR).
    NepCompositor(const std::filesystem::path& runtime, std::string socket, Minimaliseren minimaliseren,
                  Lijst lijst = Lijst::Aangeboden);
    ~NepCompositor();
    NepCompositor(const NepCompositor&) = delete;
    NepCompositor& operator=(const NepCompositor&) = delete;

    struct Laag {
        bool klein = false;
        bool actief = false;
        bool bestaat = false;
    };
    // A new toplevel, activated as a compositor activates a new window; its number.
    int open(const std::string& app_id);
    void sluit(int nr);
    // What a user does: brings the toplevel to the front (and shows it).
    void activeer(int nr);
    Laag laag(int nr);
    // Ends every client's connection, as a compositor that goes.
    void stop();

    struct Staat;  // the server side, in the source

private:
    void op_draad(std::function<void()> taak);
    std::unique_ptr<Staat> s_;
};

}  // namespace zindra::proef
