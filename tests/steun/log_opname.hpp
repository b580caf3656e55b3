// What the program logged, recorded for a test.
#pragma once

#include "app/basis/log.hpp"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::app {

// Records every record that passes the filter while it lives (tests use it to
// see what a module logged). Only one may exist at a time.
struct LogRegel {
    basis::Niveau niveau;
    std::string doel;
    std::string bericht;
};
class LogOpname final : public basis::Logluisteraar {
public:
    LogOpname();
    ~LogOpname() override;
    LogOpname(const LogOpname&) = delete;
    LogOpname& operator=(const LogOpname&) = delete;
    std::vector<LogRegel> regels() const;
    bool bevat(std::string_view bericht) const;  // a record with exactly this message

    void neem_op(basis::Niveau n, std::string_view doel, std::string_view bericht) override;

private:
    mutable std::mutex slot_;
    std::vector<LogRegel> regels_;
};

}  // namespace zindra::app
