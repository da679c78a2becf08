// The files of one download, relative to the folder's descriptor (see
// download_files.hpp).
//   https://man7.org/linux/man-pages/man2/openat.2.html
//   https://man7.org/linux/man-pages/man2/rename.2.html (renameat2, RENAME_NOREPLACE)
#include "download_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/browser/download_rules.hpp"
#include "core/host/os.hpp"

namespace vireo::gtk {

namespace fs = std::filesystem;

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

DownloadFiles& DownloadFiles::operator=(DownloadFiles&& other) {
    if (this != &other) {
        discard();
        folder_ = std::move(other.folder_);
        dir_ = std::move(other.dir_);
        sub_ = std::move(other.sub_);
        sub_dir_ = std::move(other.sub_dir_);
        other.sub_.clear();
    }
    return *this;
}

Result<DownloadFiles> DownloadFiles::open(const std::string& folder) {
    if (folder.empty()) return fail("there is no download folder (no home folder is known)");
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder's own path may hold symlinks (a Downloads linked to another
    // disk); from here on only names inside it are used, each checked.
    const fs::path canonical = ec ? fs::path() : fs::canonical(folder, ec);
    if (ec) return fail("the download folder " + folder + " cannot be made: " + ec.message());
    DownloadFiles files;
    files.folder_ = canonical.string();
    files.dir_ = Fd(::open(files.folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.dir_) return fail("the download folder " + folder + " cannot be opened: " + os::error_text(errno));
    // A fresh private folder: mkdirat refuses any name already there
    // (a planted symlink too).
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto random = os::random_16();
        char name[32];
        std::snprintf(name, sizeof name, ".download-%02x%02x%02x%02x", random[0], random[1], random[2], random[3]);
        if (::mkdirat(files.dir_.get(), name, 0700) == 0) {
            files.sub_ = name;
            break;
        }
        if (errno != EEXIST)
            return fail("cannot write in the download folder " + folder + ": " + os::error_text(errno));
    }
    if (files.sub_.empty())
        return fail("cannot write in the download folder " + folder + ": " + os::error_text(EEXIST));
    files.sub_dir_ = Fd(
        ::openat(files.dir_.get(), files.sub_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.sub_dir_) {
        const int error = errno;
        ::unlinkat(files.dir_.get(), files.sub_.c_str(), AT_REMOVEDIR);
        files.sub_.clear();
        return fail("cannot write in the download folder " + folder + ": " + os::error_text(error));
    }
    return files;
}

std::string DownloadFiles::working_path(std::string_view name) const {
    return folder_ + "/" + sub_ + "/" + std::string(name);
}

Result<unsigned long long> DownloadFiles::size_of(std::string_view name) const {
    struct stat st {};
    if (::fstatat(sub_dir_.get(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(os::error_text(errno));
    if (!S_ISREG(st.st_mode)) return fail("the downloaded file was replaced by something else");
    return static_cast<unsigned long long>(st.st_size);
}

Result<std::string> DownloadFiles::keep(std::string_view name) {
    const std::string from(name);
    if (auto size = size_of(name); !size) return Error{size.error()};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Any entry takes a name, whatever it points to: a dangling symlink
        // is not free. A name that cannot be checked is tried: the rename
        // says why.
        const std::string target = downloads::free_name(name, [&](const std::string& candidate) {
            struct stat st {};
            return ::fstatat(dir_.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        });
        int moved = ::renameat2(sub_dir_.get(), from.c_str(), dir_.get(), target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without no-replace renames: a hard link fails on
            // an existing name in the same way.
            moved = ::linkat(sub_dir_.get(), from.c_str(), dir_.get(), target.c_str(), 0);
            if (moved == 0) ::unlinkat(sub_dir_.get(), from.c_str(), 0);
        }
        if (moved == 0) {
            discard();
            return folder_ + "/" + target;
        }
        if (errno != EEXIST) return fail(os::error_text(errno));
    }
    return fail(os::error_text(EEXIST));
}

void DownloadFiles::discard() {
    if (sub_.empty() || !dir_) return;
    if (sub_dir_) {
        if (DIR* listing = ::fdopendir(::dup(sub_dir_.get()))) {
            while (const dirent* entry = ::readdir(listing)) {
                const std::string_view n(entry->d_name);
                if (n == "." || n == "..") continue;
                if (::unlinkat(sub_dir_.get(), entry->d_name, 0) != 0 && errno == EISDIR)
                    ::unlinkat(sub_dir_.get(), entry->d_name, AT_REMOVEDIR);
            }
            ::closedir(listing);
        }
        sub_dir_ = Fd();
    }
    ::unlinkat(dir_.get(), sub_.c_str(), AT_REMOVEDIR);
    sub_.clear();
}

}  // namespace vireo::gtk
