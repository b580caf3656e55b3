// The command bodies the table names, by module. Only the dispatcher's table
// and the tests use this header.
#pragma once

#include "app/opdrachten.hpp"

namespace zindra::app::lichaam {

// Commands whose bodies belong to a later part of the program: they read their
// arguments like any other and then refuse with tekst_nog_niet.
Uitslag nog_niet(const Opdrachtomgeving&, const Argumenten&);

}  // namespace zindra::app::lichaam
