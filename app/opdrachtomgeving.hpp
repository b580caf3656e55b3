// What a command body reaches: the runtime and the application's shared
// parts. One per application (one per device in a test that runs two); it
// lives as long as the process.
#pragma once

namespace zindra::app {

class Looptijd;

struct Opdrachtomgeving {
    Looptijd& looptijd;
};

}  // namespace zindra::app
