// The browsers of a Linux desktop, read and driven through its tab service
// (the accessibility bus): the front tab's address, typing the lock page's
// address and pressing Return, then waiting until the tab arrives (or, its
// old page gone, still loads the new one: the guard's next rounds judge where
// it lands); where keys
// cannot be typed (or typing fails), opening the address in the running
// browser and closing the old tab through its close button. The budgets grow
// with how long the service's reads take, so a loaded machine is given the
// time it needs and a hung browser is still let go. A WebKit browser cannot
// be read here: it is unreadable, which hides it while sites are watched. The one
// permission is the desktop's accessibility switch. Without a tab service (a
// session without an accessibility bus) no browser can be read, which the
// guard's unreadable-browser rule then covers. A program built on a browser
// engine is read only while its window shows a browser, and never hidden for
// what cannot be read.
#pragma once

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/browserdienst.hpp"
#include "platform/diensten.hpp"
#include "platform/linux/tabdienst.hpp"

namespace zindra::platform::linuxos {

class TabBrowsers final : public Browserdienst {
public:
    // `tabs` may be none; every reference must outlive this service.
    TabBrowsers(Tabdienst* tabs, Werkruimte& werkruimte, Vertrouwen& vertrouwen, Tijd& tijd)
        : tabs_(tabs), werkruimte_(werkruimte), vertrouwen_(vertrouwen), tijd_(tijd) {}

    // No trust gives GeenToestemming while the browser runs, and so does a
    // browser without an accessible tree.
    AdresUitslag lees(const LopendeApp& app) override;
    std::expected<void, std::string> verleg(const LopendeApp& app, std::string_view adres,
                                            std::string_view kort) override;
    ToestemmingStand toestemming(const BekendeBrowser& rij, Vragen vragen) override;
    // A browser that runs without an accessible tree, or that ran already
    // when the switch went on.
    bool moet_herstarten(const BekendeBrowser& rij, bool was_gegeven) override;
    // From the browser's desktop entry.
    std::optional<GeinstalleerdeBrowser> installatie(const BekendeBrowser& rij) override;

private:
    AdresUitslag lees_ingebed(const LopendeApp& app);
    std::expected<void, std::string> zonder_toetsen(const LopendeApp& app, std::string_view adres);
    bool wacht_op_slotpagina(const LopendeApp& app, std::string_view adres, std::chrono::nanoseconds einde);
    enum class Aankomst : std::uint8_t { Aangekomen, Onderweg, Niet };
    Aankomst wacht_op_aankomst(const LopendeApp& app, std::string_view huidig, std::string_view adres,
                               std::chrono::nanoseconds einde);
    TabLezing lees_getimed(const LopendeApp& app);
    // 1 on an idle machine, up to 2.5 when the reads take long.
    double traagheid() const;
    std::chrono::nanoseconds budget(std::chrono::milliseconds basis) const;
    // Closes a locked tab that stayed open beside the lock page, again.
    void sluit_achtergebleven(const LopendeApp& app);

    Tabdienst* tabs_;
    Werkruimte& werkruimte_;
    Vertrouwen& vertrouwen_;
    Tijd& tijd_;
    double lees_ms_ = 0;  // running mean of the service's reads
    // A locked tab left open (beside the lock page `adres`, or where that did
    // not come): closed on the browser's next reads, until this time from
    // the first of them.
    struct Achtergebleven {
        std::int32_t pid = 0;
        std::string adres;
        std::optional<std::chrono::nanoseconds> tot;
    };
    std::mutex achtergebleven_slot_;
    std::optional<Achtergebleven> achtergebleven_;
};

}  // namespace zindra::platform::linuxos
