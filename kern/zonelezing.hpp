// One reading of the system's time zone for a stretch of work on one thread.
#pragma once

namespace zindra::kern {

// While one lives on a thread, the system's zone is read once on that thread
// (glibc's tzset stats /etc/localtime on every call) and every local time asked
// in between uses that reading; a changed zone is seen by the next one. Nested
// ones share the outermost reading.
class EenZonelezing {
public:
    EenZonelezing();
    ~EenZonelezing();
    EenZonelezing(const EenZonelezing&) = delete;
    EenZonelezing& operator=(const EenZonelezing&) = delete;
};

// Tells whether the system's zone may have changed since it last asked: true
// when it may have, or cannot say. Called from any thread.
using ZoneVeranderd = bool (*)();

// With a watch set, a reading looks at the system's zone again only when the
// watch says it may have changed; without one (the default), every reading
// does. nullptr takes the watch away.
void zet_zonewacht(ZoneVeranderd wacht);

}  // namespace zindra::kern
