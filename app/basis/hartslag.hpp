// The panic hook. In this program a panic is an exception that escapes the
// work it interrupted, or a call of std::terminate. Either is logged at Error
// under "zindra_lib::hartslag" as "paniek: {}" before the default handling.
#pragma once
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace zindra::app::basis {

// Installs the terminate handler once; the handler logs the escaping exception
// (when there is one) and then calls the handler that was installed before.
void installeer_paniek_haak();

// The report of a panic: the place, and when the exception carries a text, a
// line break and that text.
std::string paniek_verslag(std::exception_ptr e, std::source_location plek);

// For loops and tasks that catch a panic to keep running: logs it like the hook
// would, with the place where it was caught.
void meld_paniek(std::exception_ptr e, std::source_location plek = std::source_location::current());

}  // namespace zindra::app::basis

namespace zindra::app::basis {

// One pass of an endless loop: a panic inside it is logged (the hook's line,
// then "{label}: deze slag is afgebroken; de lus loopt door") and the loop goes
// on. False when the pass was broken off.
bool bewaak_slag(std::string_view label, const std::function<void()>& slag,
                 std::source_location plek = std::source_location::current());

}  // namespace zindra::app::basis
