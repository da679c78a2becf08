/*
 * Turns a GError into the text that the Linux openers report, ending in an errno number. The
 * error's domain selects one of two tables, because the same code number means different things in
 * different domains. Spawn errors with a known errno take the system's wording, while everything
 * else keeps GLib's message and only borrows a number.
 */
#include "opener/linux/glib.hpp"

#include <cerrno>

#include "vireo/system.hpp"

namespace vireo::opener::glib {
namespace {

// Returns 0 for a code without an errno of its own, which tells error_text to fall back to GLib's
// message.
int spawn_errno(int code) {
    switch (code) {
    case G_SPAWN_ERROR_FORK: return EAGAIN;
    case G_SPAWN_ERROR_READ: return EIO;
    case G_SPAWN_ERROR_CHDIR: return ENOENT;
    case G_SPAWN_ERROR_ACCES: return EACCES;
    case G_SPAWN_ERROR_PERM: return EPERM;
    case G_SPAWN_ERROR_TOO_BIG: return E2BIG;
    case G_SPAWN_ERROR_NOEXEC: return ENOEXEC;
    case G_SPAWN_ERROR_NAMETOOLONG: return ENAMETOOLONG;
    case G_SPAWN_ERROR_NOENT: return ENOENT;
    case G_SPAWN_ERROR_NOMEM: return ENOMEM;
    case G_SPAWN_ERROR_NOTDIR: return ENOTDIR;
    case G_SPAWN_ERROR_LOOP: return ELOOP;
    case G_SPAWN_ERROR_TXTBUSY: return ETXTBSY;
    case G_SPAWN_ERROR_IO: return EIO;
    case G_SPAWN_ERROR_NFILE: return ENFILE;
    case G_SPAWN_ERROR_MFILE: return EMFILE;
    case G_SPAWN_ERROR_INVAL: return EINVAL;
    case G_SPAWN_ERROR_ISDIR: return EISDIR;
    case G_SPAWN_ERROR_LIBBAD: return ELIBBAD;
    default: return 0;
    }
}

// Unlike spawn_errno this has no "unknown" result: unlisted codes become EIO, so the text can
// still end in a number.
int io_errno(int code) {
    switch (code) {
    case G_IO_ERROR_NOT_FOUND: return ENOENT;
    case G_IO_ERROR_EXISTS: return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY: return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY: return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY: return ENOTEMPTY;
    case G_IO_ERROR_FILENAME_TOO_LONG: return ENAMETOOLONG;
    case G_IO_ERROR_INVALID_ARGUMENT: return EINVAL;
    case G_IO_ERROR_INVALID_FILENAME: return EINVAL;
    case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
    case G_IO_ERROR_TIMED_OUT: return ETIMEDOUT;
    case G_IO_ERROR_BUSY: return EBUSY;
    case G_IO_ERROR_NO_SPACE: return ENOSPC;
    case G_IO_ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case G_IO_ERROR_TOO_MANY_LINKS: return ELOOP;
    case G_IO_ERROR_CONNECTION_REFUSED: return ECONNREFUSED;
    case G_IO_ERROR_HOST_UNREACHABLE: return EHOSTUNREACH;
    case G_IO_ERROR_NETWORK_UNREACHABLE: return ENETUNREACH;
    case G_IO_ERROR_BROKEN_PIPE: return EPIPE;
    default: return EIO;
    }
}

}  // namespace

std::string error_text(const GError* error) {
    if (error == nullptr) return os::error_text(EIO);
    if (error->domain == G_SPAWN_ERROR) {
        if (int code = spawn_errno(error->code); code != 0) return os::error_text(code);
    }
    // Also reached by spawn errors that mapped to 0. G_SPAWN_ERROR_FAILED, for example, gives
    // GLib's message followed by "(os error 5)", as EIO is 5 on Linux.
    const int code = error->domain == G_IO_ERROR ? io_errno(error->code) : EIO;
    return std::string(error->message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace vireo::opener::glib
