// Makers of the stand-in's event arguments (each returned with one
// reference, which the firing code releases after the handlers ran), and the
// resource answer the environment creates.
#pragma once

#include <memory>

#include "standin.hpp"

namespace standin {

ICoreWebView2WebMessageReceivedEventArgs* make_message_args(std::string source, std::string body);
ICoreWebView2NewWindowRequestedEventArgs* make_new_window_args();
ICoreWebView2WebResourceRequestedEventArgs* make_resource_args(std::string uri);
ICoreWebView2ProcessFailedEventArgs* make_failure_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
// `status` a COREWEBVIEW2_WEB_ERROR_STATUS, or negative for a success.
ICoreWebView2NavigationCompletedEventArgs* make_navigation_args(int status, uint64_t id, int http_status);
ICoreWebView2NavigationStartingEventArgs* make_starting_args(uint64_t id, std::string uri);
ICoreWebView2ContentLoadingEventArgs* make_loading_args(uint64_t id);
// A key press; the program's put_Handled answer is stored in `handled`.
ICoreWebView2AcceleratorKeyPressedEventArgs* make_accelerator_args(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key,
                                                                   std::shared_ptr<BOOL> handled);

// A response the environment made: status, reason, headers and the body it
// read from the program's stream, as one log text.
ICoreWebView2WebResourceResponse* make_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers);
std::string describe_response(ICoreWebView2WebResourceResponse* response);

}  // namespace standin
