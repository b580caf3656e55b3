/*
 * Tries the kernel's one-step rename first and falls back to a check and a plain rename only when
 * the flag itself is refused.
 */
#include "app/basis/hernoem.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace zindra::app::basis {

int hernoem_zonder_vervangen(const char* van, const char* naar) {
    if (::renameat2(AT_FDCWD, van, AT_FDCWD, naar, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st {};
    // lstat does not follow links, so a dangling link also counts as taken.
    if (::lstat(naar, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    return ::rename(van, naar);
}

}  // namespace zindra::app::basis
