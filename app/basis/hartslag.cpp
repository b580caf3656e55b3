/*
 * Logs escaped exceptions along two roads. The terminate handler writes its report and passes on
 * to the handler it replaced, so the process still ends; meld_paniek and bewaak_slag log a caught
 * exception and let the caller go on. Both add the exception's text through voeg_tekst_toe, which
 * adds nothing for types outside std::exception.
 */
#include "app/basis/hartslag.hpp"

#include "app/basis/log.hpp"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace zindra::app::basis {

namespace {

constexpr std::string_view doel = "zindra_lib::hartslag";

std::terminate_handler vorige = nullptr;
std::atomic<bool> geinstalleerd{false};

std::string type_naam(const std::type_info* t) {
    if (!t) return "onbekend";
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free; if it fails, the raw type name is
    // used.
    std::unique_ptr<char, void (*)(void*)> naam(abi::__cxa_demangle(t->name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && naam ? std::string(naam.get()) : std::string(t->name());
}

// Adds a line break and the exception's text, when it carries one.
void voeg_tekst_toe(std::string& verslag, std::exception_ptr e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        verslag += "\n";
        verslag += x.what();
    } catch (...) {
    }
}

[[noreturn]] void bij_terminate() {
    std::string verslag;
    if (auto e = std::current_exception()) {
        verslag = "onopgevangen " + type_naam(abi::__cxa_current_exception_type());
        voeg_tekst_toe(verslag, e);
    } else {
        verslag = "std::terminate";
    }
    log(Niveau::Fout, doel, "paniek: " + verslag);
    if (vorige) vorige();
    std::abort();
}

}  // namespace

void installeer_paniek_haak() {
    // A second install would store bij_terminate as its own predecessor, and it would then call
    // itself without end.
    if (geinstalleerd.exchange(true)) return;
    vorige = std::set_terminate(bij_terminate);
}

std::string paniek_verslag(std::exception_ptr e, std::source_location plek) {
    std::string verslag = vul("{}:{}:{}", plek.file_name(), plek.line(), plek.column());
    voeg_tekst_toe(verslag, e);
    return verslag;
}

void meld_paniek(std::exception_ptr e, std::source_location plek) {
    log(Niveau::Fout, doel, "paniek: " + paniek_verslag(e, plek));
}

}  // namespace zindra::app::basis

namespace zindra::app::basis {

// The default argument is filled in at the call, so the logged place is the caller's loop and not
// this function.
bool bewaak_slag(std::string_view label, const std::function<void()>& slag, std::source_location plek) {
    try {
        slag();
        return true;
    } catch (...) {
        meld_paniek(std::current_exception(), plek);
        log_fout("zindra_lib::hartslag", "{}: deze slag is afgebroken; de lus loopt door", label);
        return false;
    }
}

}  // namespace zindra::app::basis
