// A launcher's part in activation, for the tests: asks the compositor for an
// xdg-activation token, as a dock does before it starts a program, and
// prints it. The token carries no seat or serial: the compositor hands it
// out to any client, and it is good for one activation.
//   activation_token   (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)
// https://wayland.app/protocols/xdg-activation-v1
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "xdg-activation-v1-client-protocol.h"

namespace {

struct State {
    xdg_activation_v1* activation = nullptr;
    std::string token;
    bool done = false;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        state->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

void on_done(void* data, xdg_activation_token_v1*, const char* token) {
    auto* state = static_cast<State*>(data);
    state->token = token;
    state->done = true;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "activation_token: cannot connect to the compositor\n");
        return 1;
    }
    State state;
    static const wl_registry_listener registry_listener = {on_global, on_global_remove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &state);
    wl_display_roundtrip(display);
    if (state.activation == nullptr) {
        std::fprintf(stderr, "activation_token: the compositor offers no xdg_activation_v1\n");
        return 1;
    }
    static const xdg_activation_token_v1_listener token_listener = {on_done};
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(state.activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &state);
    xdg_activation_token_v1_commit(token);
    while (!state.done && wl_display_dispatch(display) != -1) {
    }
    if (!state.done) {
        std::fprintf(stderr, "activation_token: the compositor closed the connection\n");
        return 1;
    }
    std::printf("%s\n", state.token.c_str());
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(state.activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
