/*
 * Looks for a newer release, downloads its package into memory, checks who signed it and passes
 * the bytes on to be installed. The release kijk returns is the input for haal, and what haal
 * returns is the input for installeer, which unpacks the bytes as given, so they must come from
 * haal. The options and the parsed key are set at construction and only read afterwards.
 */
#include "app/bijwerken/bijwerker.hpp"

#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/basis/log.hpp"
#include "app/bijwerken/pakket.hpp"

namespace zindra::app::bijwerken {

namespace {

class NetBijwerker final : public Bijwerker {
public:
    // o_ is declared before sleutel_ and so is filled first; swapping the two members would parse
    // a string that does not exist yet. A key that fails to parse is kept as an error, so kijk
    // still works and haal reports it.
    explicit NetBijwerker(NetBijwerkerOpties o) : o_(std::move(o)), sleutel_(lees_minisign_sleutel(o_.publiekeSleutel)) {}

    std::expected<std::optional<Uitgave>, BijwerkFout> kijk(std::span<const std::string> lijsten,
                                                            std::chrono::milliseconds limiet) override {
        if (lijsten.empty()) return std::unexpected(BijwerkFout{BijwerkFoutSoort::Overig, "geen versielijsten"});
        auto einde = std::chrono::steady_clock::now() + limiet;
        // Every list's failure goes to the log, not only the last one's.
        std::string fouten;
        auto noteer = [&fouten](std::string f) { fouten += (fouten.empty() ? "" : "; ") + f; };
        for (const auto& lijst : lijsten) {
            // All lists share one deadline: with a limit of 10 s and 7 s spent on the first list,
            // the second gets about 3 s. The cast cuts off fractions, so less than a millisecond
            // left counts as none.
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(einde - std::chrono::steady_clock::now());
            if (rest.count() <= 0) {
                noteer("de tijd is om");
                break;
            }
            HaalInstellingen inst = o_.http;
            inst.limiet = rest;
            inst.maxLengte = 1u << 20;
            auto tekst = haal_tekst(lijst, inst);
            if (!tekst) {
                noteer(lijst + ": " + tekst.error().oorzaak);
                continue;
            }
            auto u = lees_uitgave(*tekst, o_.platform);
            if (!u) {
                noteer(lijst + ": " + u.error());
                continue;
            }
            // A failed comparison is put down to the running version, which would be the same for
            // the next list, so the loop stops instead of moving on.
            auto orde = vergelijk_versies(u->versie, o_.versie);
            if (!orde) {
                noteer("de eigen versie " + o_.versie + " is onleesbaar");
                break;
            }
            // An equal or older release is an answer too: the empty optional is a success, and
            // later lists are not asked.
            if (*orde != std::strong_ordering::greater) return std::optional<Uitgave>{};
            return std::optional<Uitgave>(std::move(*u));
        }
        return std::unexpected(BijwerkFout{BijwerkFoutSoort::Verbinding, fouten});
    }

    std::expected<std::string, BijwerkFout> haal(const Uitgave& u, const Ontvangen& ontvangen) override {
        // The signature is read before anything is fetched: an unreadable one
        // needs no download to be refused.
        auto h = lees_minisign_handtekening(u.handtekening);
        if (!h) return std::unexpected(BijwerkFout{BijwerkFoutSoort::Onbetrouwbaar, h.error()});
        if (!sleutel_) return std::unexpected(BijwerkFout{BijwerkFoutSoort::Overig, sleutel_.error()});
        HaalInstellingen inst = o_.http;
        inst.limiet = o_.downloadLimiet;
        inst.maxLengte = o_.maxPakket;
        std::string pakket;
        // The whole package is gathered in memory because the signature check needs all its bytes
        // at once. ontvangen is called without a test, so the caller must pass a callable; an
        // empty std::function would throw.
        auto r = haal_op(u.adres, inst, [&](std::string_view stuk, std::optional<std::uint64_t> totaal) {
            pakket.append(stuk);
            ontvangen(stuk.size(), totaal);
        });
        if (!r) return std::unexpected(BijwerkFout{BijwerkFoutSoort::Verbinding, r.error().oorzaak});
        auto vertrouwd = verifieer_minisign(*sleutel_, *h, pakket);
        if (!vertrouwd) return std::unexpected(BijwerkFout{BijwerkFoutSoort::Onbetrouwbaar, vertrouwd.error()});
        // The signature vouches for the bytes, not for what the release list calls them. A list
        // announcing 2.0 beside a validly signed 1.0 package passes the check above and is refused
        // here. The order matters: the comment may be relied on only once verified.
        if (o_.versieInHandtekening) {
            auto v = versie_uit_commentaar(*vertrouwd);
            if (!v || v->empty())
                return std::unexpected(BijwerkFout{BijwerkFoutSoort::Onbetrouwbaar, "de handtekening noemt geen versie"});
            if (*v != u.versie)
                return std::unexpected(BijwerkFout{BijwerkFoutSoort::Onbetrouwbaar,
                                                   basis::vul("de handtekening is voor versie {}, niet {}", *v, u.versie)});
        }
        return pakket;
    }

    std::expected<void, std::string> installeer(std::string_view pakket) override {
        return installeer_map(pakket, o_.map, o_.exeNaam, basis::installatie_merk);
    }

private:
    NetBijwerkerOpties o_;
    std::expected<MinisignSleutel, std::string> sleutel_;
};

}  // namespace

std::unique_ptr<Bijwerker> maak_net_bijwerker(NetBijwerkerOpties opties) {
    return std::make_unique<NetBijwerker>(std::move(opties));
}

}  // namespace zindra::app::bijwerken
