// Whether a running process runs only what the system installed: judged by
// what the user cannot change (who owns a file and who may write it, the
// process's mount namespace), never by a name the process chose. For a
// process whose word counts more than any other program's of the user (a
// session manager that may say the session ends).
#pragma once

#include <cstdint>
#include <filesystem>

namespace zindra::platform::linuxos {

// The file and every folder above it out of the user's reach: owned by root
// and writable by nobody else. False for a relative path or one that cannot be read.
bool is_systeembestand(const std::filesystem::path& pad);

// Whether a running process carries code from the user's reach: a loader
// variable that injects a library (LD_PRELOAD, LD_AUDIT), or an executable
// mapping of a file that is not out of the user's reach (a library of the
// user's, a deleted file, memory without a file). True when it cannot be read.
bool draagt_vreemde_code(std::int32_t pid);

// Whether the process sees the files this process sees: another mount
// namespace can show any file at a system path. False when it cannot be read.
bool deelt_mountruimte(std::int32_t pid);

}  // namespace zindra::platform::linuxos
