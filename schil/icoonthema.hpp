// The desktop's icon theme for the application icons, which are drawn on
// worker threads: its name is read on the main thread, where GTK's settings live.
#pragma once

namespace zindra::schil {

void neem_icoonthema_over();

}  // namespace zindra::schil
