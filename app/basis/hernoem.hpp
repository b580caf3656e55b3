// Renaming without replacing what stands at the new name.
#pragma once

namespace zindra::app::basis {

// Renames `van` to `naar` only when nothing stands at `naar`; POSIX style: 0,
// or -1 with errno (EEXIST when something does). In one step where the file
// system can (RENAME_NOREPLACE); where it refuses the flag (some network and
// FUSE file systems answer EINVAL, an old kernel ENOSYS), a plain rename after
// a look that the name is free. Only a name made in the moment between the
// two would then be replaced, and a folder that is not empty never is.
int hernoem_zonder_vervangen(const char* van, const char* naar);

}  // namespace zindra::app::basis
