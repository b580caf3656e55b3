// A command environment on a fresh state in a temporary folder, for tests that
// need the dispatcher but not the state it changes.
#pragma once

#include "app/basis/context.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/toestand/toestand.hpp"
#include "app/toestand/vastleggen.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::proef {

struct ProefOmgeving {
    TijdelijkeMap map;
    app::basis::AppContext ctx;
    app::toestand::AppVastlegger vastlegger{ctx, {}};
    app::toestand::Gedeeld gedeeld;
    app::opdrachten::Opdrachtomgeving omgeving;

    explicit ProefOmgeving(app::basis::Looptijd& looptijd)
        : gedeeld(verse_toestand(map.pad), ctx, vastlegger), omgeving{looptijd, gedeeld, vastlegger.eigenschappen()} {}

private:
    static app::toestand::Toestand verse_toestand(const std::filesystem::path& map) {
        app::toestand::Toestand t;
        t.paden.hoofdpad = map / "zindra.json";
        return t;
    }
};

}  // namespace zindra::proef
