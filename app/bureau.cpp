/*
 * Sends the platform layer's records to the program's log and picks the desktop for a command: the
 * one its environment carries, else this computer's own. A level outside the listed cases logs
 * nothing.
 */
#include "app/bureau.hpp"

#include "app/log.hpp"
#include "app/opdrachtomgeving.hpp"

namespace zindra::app {

void log_platform(platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
    switch (n) {
        case platform::LogNiveau::Waarschuwing: log(Niveau::waarschuwing, doel, tekst); break;
        case platform::LogNiveau::Info: log(Niveau::info, doel, tekst); break;
        case platform::LogNiveau::Debug: log(Niveau::debug, doel, tekst); break;
    }
}

platform::Platform& systeem_bureau() { return platform::systeem_platform(log_platform); }

platform::Platform& bureau_van(const Opdrachtomgeving& o) { return o.bureau ? *o.bureau : systeem_bureau(); }

}  // namespace zindra::app
