// The files of one download, made only relative to the download folder's
// open descriptor, so no symlink in the folder is ever followed or
// replaced: a private working folder (mode 0700) where the engine writes,
// and the move of the finished file to the first free plain name.
#pragma once

#include <string>
#include <string_view>

#include "vireo/result.hpp"

namespace vireo::gtk {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

class DownloadFiles {
public:
    // Opens `folder` (made canonical, created when missing) and makes a
    // fresh private working folder in it.
    static Result<DownloadFiles> open(const std::string& folder);

    DownloadFiles() = default;
    DownloadFiles(DownloadFiles&&) = default;
    DownloadFiles& operator=(DownloadFiles&&);
    ~DownloadFiles() { discard(); }

    const std::string& folder() const noexcept { return folder_; }
    // Where the engine is to write `name`: inside the private folder.
    std::string working_path(std::string_view name) const;
    // The size of the finished working file `name`, which must be a regular
    // file (not a link).
    Result<unsigned long long> size_of(std::string_view name) const;
    // Moves the working file `name` to the first free name in the folder
    // built from `name` (a dangling symlink takes a name too), never
    // replacing anything, then removes the private folder. The saved path.
    Result<std::string> keep(std::string_view name);
    // Removes the private folder and all in it (the engine's partial files).
    void discard();

private:
    std::string folder_;
    Fd dir_;           // the download folder
    std::string sub_;  // the private folder's name in it
    Fd sub_dir_;
};

}  // namespace vireo::gtk
