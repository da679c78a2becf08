// The names of the messages between the web-process extension (webext/) and
// the UI process (webview.cpp): a bridge call goes up as kInvokeMessage, its
// answer comes back as kReplyMessage.
#pragma once

namespace vireo::gtk {

inline constexpr char kInvokeMessage[] = "vireo.invoke";
inline constexpr char kReplyMessage[] = "vireo.reply";

}  // namespace vireo::gtk
