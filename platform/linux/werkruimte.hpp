// The running applications of a Linux session: this session's processes from
// /proc (sessieproces.hpp), who each one is from the desktop entries
// (wachter_identiteit), their windows through
// the session's window system, the front application from the window system
// (asked again only after its news, where that news covers every change) or
// else the accessibility bus; installed applications, icons and opening
// addresses through GIO.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/diensten.hpp"
#include "platform/linux/tabdienst.hpp"
#include "platform/linux/sessieproces.hpp"
#include "platform/linux/venstersysteem.hpp"
#include "platform/linux/wachter_identiteit.hpp"

namespace zindra::platform::linuxos {

class LinuxWerkruimte final : public Werkruimte {
public:
    // Both must outlive it; `tabs` may be none. Only the processes of
    // `sessie` are taken for applications: a pid of any other (another
    // user's, or one a window names falsely) is no running application.
    LinuxWerkruimte(Venstersysteem& vensters, Tabdienst* tabs, Sessiemerk sessie = eigen_gebruiker());

    std::optional<Proces> voorste() override;
    std::optional<Proces> met_pid(std::int32_t pid) override;
    // The running copies with this id, oldest first; a child process of a
    // copy (a browser's content processes) is no copy of its own.
    std::vector<Proces> met_app_id(std::string_view id) override;
    // A process the accessibility bus named in front over the window
    // system's guess (raadt_voorgrond), on two reads in a row, has its
    // window hidden as the window that was in front at the last read.
    Afloop verberg(std::int32_t pid) override;
    Afloop haal_naar_voren(std::int32_t pid) override { return vensters_.haal_terug(pid); }
    std::optional<bool> toont(std::int32_t pid) override { return vensters_.toont(pid); }
    Afloop verhef_eigen() override;
    // The desktop entry of an installed application, by desktop-file id.
    std::optional<std::string> app_pad(std::string_view id) override;
    void open_url(std::string_view adres) override;
    ProcesPeiling peil(std::int32_t pid) override;
    std::optional<std::string> icoon_png(const std::string& pad) override;
    std::vector<Proces> verschenen() override;
    Wekking wacht_op_verandering(std::chrono::milliseconds duur) override {
        return vensters_.wacht_op_voorgrondwissel(duur);
    }

private:
    Venstersysteem& vensters_;
    Tabdienst* tabs_;
    const Sessiemerk sessie_;
    Bureaubladregister register_;
    Bouwkenner bouw_;
    Systeembrowsers systeembrowsers_;
    std::mutex slot_;
    // Who a process is, by pid, with its start. One judged before its window
    // named its class, or before it mapped an engine while still young, is
    // judged again at the next call: a browser's first window comes before
    // its class is set and before all it maps, and a judgement made then
    // must not stand for the process's life.
    struct Gekend {
        std::uint64_t start = 0;
        Proces proces;
        bool voorlopig = false;
    };
    std::map<std::int32_t, Gekend> gekend_;
    // The front as last read, with the window system's count of news before
    // that read; kept only where the news covers every change.
    struct Voorgrond {
        std::uint64_t stand = 0;
        std::optional<std::int32_t> pid;
    };
    std::optional<Voorgrond> voorgrond_;
    // The process the accessibility bus named at the last read where the
    // window system's guess named another (or none), and on how many reads
    // in a row it did so over the same guess: a bus that lags a switch of
    // windows names the one that was in front a moment ago, never twice.
    struct BusVoor {
        std::int32_t bus = 0;
        std::optional<std::int32_t> gok;
        int keer = 0;
    };
    std::optional<BusVoor> bus_voor_;
};

}  // namespace zindra::platform::linuxos
