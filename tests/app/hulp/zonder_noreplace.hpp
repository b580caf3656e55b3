// A file system whose rename knows no RENAME_NOREPLACE (some network and FUSE
// file systems answer EINVAL), standing in for one within the app tests: the
// test program puts its own renameat2 in front of the C library's.
#pragma once

namespace zindra::proef {

// While it lives, every rename with RENAME_NOREPLACE in this process fails
// with EINVAL, as on such a file system; any other rename goes on as usual.
class ZonderNoreplace {
public:
    ZonderNoreplace();
    ~ZonderNoreplace();
    ZonderNoreplace(const ZonderNoreplace&) = delete;
    ZonderNoreplace& operator=(const ZonderNoreplace&) = delete;
    // How often the flag was refused meanwhile.
    static int geweigerd();
};

}  // namespace zindra::proef
