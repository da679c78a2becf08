// The few operating-system services the portable core needs. One
// implementation per platform: src/os/linux/, src/os/windows/. Error texts
// are declared with the helpers command groups may use (vireo/system.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/result.hpp"
#include "vireo/system.hpp"

namespace vireo::os {

uint64_t current_thread_id();
// The name this thread was given through set_current_thread_name(), or the
// system's name for it.
std::string current_thread_name();
// Names the calling thread for reports and, where `system` is set, for the
// operating system too (thread description / comm name).
void set_current_thread_name(std::string_view name, bool system = true);

// Runs `fn` on a new thread with exactly `stack_size` bytes of stack and the
// given name, and waits for it. Fails with the system's error text when the
// thread cannot be created.
Result<void> run_on_new_thread(size_t stack_size, std::string_view name, std::function<void()> fn);

// The calling thread's stack size as the system reports it (0 if unknown).
size_t current_thread_stack_size();

// Bytes from the system's cryptographic generator. Failure is fatal.
std::array<uint8_t, 16> random_16();

// Writes the calling thread's call stack to stderr, when the environment asks
// for it (VIREO_BACKTRACE=1).
void maybe_print_backtrace();

// Per-user data home: the XDG data home on Linux, the local application-data
// known folder on Windows.
Result<std::string> user_data_home();

// The user's folders by name, absolute, UTF-8: "home", "data", "localData",
// "config", "cache", "temp", "desktop", "document", "download", "picture",
// "music", "video", "public", "template". XDG base and user directories on
// Linux, known folders on Windows; a folder the system does not define is
// absent.
std::map<std::string, std::string, std::less<>> user_directories();

// The working directory, UTF-8 (empty if it cannot be read).
std::string current_directory();

// A picture decoded from PNG or ICO data (the largest image of an icon) as
// straight-alpha RGBA, top row first: GdkPixbuf on Linux, WIC on Windows.
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};
Result<DecodedImage> decode_image(std::span<const uint8_t> data);

}  // namespace vireo::os
