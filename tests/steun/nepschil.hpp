// A headless shell that records what the program asks of it. Tests (and the
// headless test host) use it in place of the GTK shell.
#pragma once
#include "app/basis/looptijd.hpp"
#include "app/integratie/diensten.hpp"
#include "app/integratie/schil.hpp"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zindra::schil {

class NepSchil : public Schil {
public:
    // Its background tasks (app::basis::Taken, on a small runtime of its own, unless
    // its owner hands it others) end before it does.
    NepSchil();
    ~NepSchil() override;

    struct Gebeurtenis {
        std::string venster;  // "*" for every window
        std::string naam;
        std::string payload;  // compact JSON
        bool operator==(const Gebeurtenis&) const = default;
    };

    std::expected<void, std::string> bouw_venster(const VensterInstellingen& v) override;
    bool bestaat(std::string_view label) override;
    bool is_zichtbaar(std::string_view label) override;
    void toon(std::string_view label) override;
    void verberg(std::string_view label) override;
    void focus(std::string_view label) override;
    void minimaliseer(std::string_view label) override;
    void ontminimaliseer(std::string_view label) override;
    void centreer(std::string_view label) override;
    void maximaliseer(std::string_view label) override;
    void herstel_maat(std::string_view label) override;
    std::optional<bool> is_gemaximaliseerd(std::string_view label) override;
    std::optional<bool> heeft_focus(std::string_view label) override;
    void sluit(std::string_view label) override;
    void zet_vooraan(std::string_view label) override;
    void zet_positie(std::string_view label, std::int32_t x, std::int32_t y) override;
    std::optional<Monitor> primaire_monitor() override;
    void zet_voortgang(std::string_view label, std::optional<int> procent) override;
    void zend(std::string_view label, std::string_view naam, const kern::Json& payload) override;
    void zend_alle(std::string_view naam, const kern::Json& payload) override;
    void stop(int code) override;

    // Set-up of the fake world.
    void zet_monitor(std::optional<Monitor> m);
    void zet_focus(std::string_view label, bool focus);
    void laat_bouwen_mislukken(std::string fout);  // every later build fails with this text
    Afhandelaars afhandelaars;

    // A page of window `label` sends a message; gives the answer once it is given
    // (commands may answer from another thread: wacht_op_antwoord waits for it).
    void stuur_bericht(std::string_view label, std::string_view tekst);
    std::vector<std::string> antwoorden() const;
    bool wacht_op_antwoord(std::size_t aantal, int ms = 2000) const;

    // What happened, in order: "toon hoofd", "positie mini 1,2", ...
    std::vector<std::string> handelingen() const;
    void wis_handelingen();
    std::vector<Gebeurtenis> gebeurtenissen() const;
    std::optional<VensterInstellingen> venster(std::string_view label) const;
    std::vector<int> stops() const;

private:
    struct Venster {
        VensterInstellingen instellingen;
        bool zichtbaar = false;
        bool gemaximaliseerd = false;
        bool focus = false;
    };
    void noteer(std::string h);
    mutable std::mutex slot_;
    mutable std::condition_variable veranderd_;
    std::map<std::string, Venster, std::less<>> vensters_;
    std::optional<Monitor> monitor_;
    std::optional<std::string> bouwfout_;
    std::vector<std::string> handelingen_;
    std::vector<Gebeurtenis> gebeurtenissen_;
    std::vector<std::string> antwoorden_;
    std::vector<int> stops_;
    std::unique_ptr<app::basis::Looptijd> looptijd_;  // outlives the tasks' work: stopped in the destructor
};

// A shell and a shortcut lent for as long as the test that owns them runs.
class VasteSchil final : public app::integratie::Schiltoegang {
public:
    explicit VasteSchil(Schil* s, app::integratie::Sneltoetsfaciliteit* t = nullptr) : schil_(s), sneltoets_(t) {}
    Schil* schil() const override { return schil_; }
    app::integratie::Sneltoetsfaciliteit* sneltoets() const override { return sneltoets_; }

private:
    Schil* schil_;
    app::integratie::Sneltoetsfaciliteit* sneltoets_;
};

}  // namespace zindra::schil
