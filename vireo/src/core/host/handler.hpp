// Event handlers of the shell's loop: nothing may escape into the C or COM
// caller. A fatal failure (already reported) or any other exception
// (reported here) comes back as the failure that ends the loop.
#pragma once

#include <exception>

#include "vireo/fatal.hpp"

namespace vireo {

template <class F>
std::exception_ptr run_handler(F&& fn) noexcept {
    try {
        fn();
        return nullptr;
    } catch (const FatalError&) {
        return std::current_exception();
    } catch (const std::exception& e) {
        report_fatal(e.what());
        return std::make_exception_ptr(FatalError(e.what()));
    } catch (...) {
        report_fatal("unknown failure in an event handler");
        return std::make_exception_ptr(FatalError("unknown failure in an event handler"));
    }
}

}  // namespace vireo
