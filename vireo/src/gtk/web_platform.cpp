// What the view's engine offers pages beyond its defaults, to match what the
// configuration means on Windows (whose engine starts with media allowed to
// play without a gesture): media may start with sound without a person's
// gesture (an unmuted play(), an AudioContext), and WebRTC with camera and
// microphone streams is on. The permission questions still decide camera
// and microphone (permission_question.cpp).
// https://webkitgtk.org/reference/webkit2gtk/stable/class.WebsitePolicies.html
// https://webkitgtk.org/reference/webkit2gtk/stable/property.Settings.enable-webrtc.html
#include "backend.hpp"

namespace vireo::gtk {

void enable_web_platform(WebKitSettings* settings) {
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
}

ObjectPtr<WebKitWebsitePolicies> media_policies() {
    return adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

}  // namespace vireo::gtk
