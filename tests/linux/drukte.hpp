// Every core this process may run on kept busy: one plain loop per core, a
// process each at normal priority, stopped by pid when the owner goes. For
// the tests and figures that must hold on a loaded machine.
#pragma once

#include <cstddef>
#include <vector>

#include "bureaublad.hpp"

namespace zindra::proef {

class Drukte {
public:
    Drukte();
    std::size_t kernen() const { return lussen_.size(); }

private:
    std::vector<Kindproces> lussen_;
};

}  // namespace zindra::proef
