/*
 * Makes the object the log listener for as long as it lives and stores records under a lock, so a
 * test can read them while other threads log.
 */
#include "tests/steun/log_opname.hpp"

#include <cstdlib>

namespace zindra::app {

LogOpname::LogOpname() {
    if (!basis::zet_logluisteraar(this)) std::abort();  // two at once is a test bug
}

LogOpname::~LogOpname() { basis::zet_logluisteraar(nullptr); }

void LogOpname::neem_op(basis::Niveau n, std::string_view doel, std::string_view bericht) {
    std::lock_guard slot(slot_);
    // Copies both texts, so a record does not depend on the caller's buffers.
    regels_.push_back({n, std::string(doel), std::string(bericht)});
}

std::vector<LogRegel> LogOpname::regels() const {
    std::lock_guard slot(slot_);
    return regels_;
}

bool LogOpname::bevat(std::string_view bericht) const {
    std::lock_guard slot(slot_);
    for (const auto& r : regels_)
        if (r.bericht == bericht) return true;
    return false;
}

}  // namespace zindra::app
