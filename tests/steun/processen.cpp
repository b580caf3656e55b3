/*
 * Takes a fresh reading of /proc on each call, one process after another, so a process that starts
 * or ends meanwhile may be missed or already gone when the caller uses its pid.
 */
#include "tests/steun/processen.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace zindra::proef {

namespace {

// Every process with its parent, read from each one's stat (the name in it
// may hold spaces and brackets: the fields after the last ") ").
std::vector<std::pair<pid_t, pid_t>> ouders() {
    std::vector<std::pair<pid_t, pid_t>> uit;
    std::error_code fout;
    for (std::filesystem::directory_iterator it("/proc", fout), eind; !fout && it != eind; it.increment(fout)) {
        auto naam = it->path().filename().string();
        if (naam.empty() || !std::isdigit(static_cast<unsigned char>(naam[0]))) continue;
        std::ifstream f(it->path() / "stat");
        std::string stat;
        std::getline(f, stat);
        auto haak = stat.rfind(") ");
        // A process that ended after it was listed leaves stat empty and is skipped here.
        if (haak == std::string::npos) continue;
        std::istringstream in(stat.substr(haak + 2));
        char toestand;
        pid_t ouder = 0;
        if (in >> toestand >> ouder) uit.emplace_back(std::stoi(naam), ouder);
    }
    return uit;
}

}  // namespace

std::vector<pid_t> kinderen_van(pid_t ouder) {
    std::vector<pid_t> uit;
    for (auto [p, o] : ouders())
        if (o == ouder) uit.push_back(p);
    return uit;
}

std::vector<pid_t> nakomelingen(pid_t wortel) {
    auto alle = ouders();
    std::vector<pid_t> uit{wortel};
    // The list is both result and queue, walked by index because push_back may move its storage.
    // If 1 has children 2 and 3, and 2 has child 4, it grows to 1, 2, 3, 4 before the root is
    // dropped.
    for (std::size_t i = 0; i < uit.size(); ++i)
        for (auto [p, o] : alle)
            if (o == uit[i]) uit.push_back(p);
    uit.erase(uit.begin());
    return uit;
}

bool loopt(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    auto haak = stat.rfind(") ");
    return haak != std::string::npos && stat.size() > haak + 2 && stat[haak + 2] != 'Z';
}

}  // namespace zindra::proef
