// The serving side of the desktop service (zindra-bureaudienst): the guard's
// desktop clients (the window system, the accessibility bus) in a small
// process of their own that the program starts, speaks to over one socket
// and replaces when it stops answering. libatspi keeps process-wide state
// that GTK's own accessibility bridge also uses, and a call into a hung bus
// or browser can block inside it: here it blocks only this process.
//
// The window calls and the tab calls run on a thread each, so a slow browser
// never holds up hiding a window; each client sees one thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/draad.hpp"
#include "platform/linux/tabdienst.hpp"
#include "platform/linux/venstersysteem.hpp"

namespace zindra::platform::linuxos::dienst {

// Ends this process the moment the program closes its end of `fd` (or
// goes), whatever the other threads are doing: a call hung in a client must
// never keep the service alive without its program. The watch runs on the
// thread returned, as long as the caller holds it.
[[nodiscard]] Draad eindig_met_programma(int fd);

// Makes the tab service, on the tab thread after the hello; none where the
// session has no accessibility bus.
using Tabbron = std::function<std::unique_ptr<Tabdienst>()>;

// Says hello once the window system is there, then tells whether it has the
// tab service (made by `tabbron`), and serves both services over `fd` until
// the program closes its end, then ends the process.
[[noreturn]] void dien(int fd, Venstersysteem& vensters, Tabbron tabbron);

}  // namespace zindra::platform::linuxos::dienst
