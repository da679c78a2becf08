// What the web platform gives a page in the real engine: the media types
// Media Source Extensions and WebCodecs take, clips made with GStreamer at
// test time played through a MediaSource, media that plays with sound
// without a gesture, the desktop's colour scheme from a stand-in settings
// portal (at start and when it changes), and the locale's languages in
// navigator.languages and Accept-Language.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "files.hpp"
#include "host.hpp"
#include "http_server.hpp"
#include "session_bus.hpp"
#include "settings_portal.hpp"

namespace e2e {
namespace {

// The test's environment must not leak its own locale into the cases.
std::map<std::string, std::string> locale_env(std::map<std::string, std::string> env) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.emplace(name, "");
    return env;
}

json window(const std::string& url, const std::string& title) {
    return json::array({{{"label", "main"}, {"url", url}, {"title", title}, {"width", 800}, {"height", 600}}});
}

// A clip written by gst-launch-1.0; empty when the pipeline failed.
struct Clip {
    std::string path, mime, bytes;
};

// Two seconds of test picture and tone, encoded and muxed by `video`,
// `audio` and `mux` (gst-launch syntax; the muxer is named m).
Clip make_clip(const TempDir& dir, const std::string& name, const std::string& mime, const std::string& video,
               const std::string& audio, const std::string& mux) {
    Clip clip{(dir.path() / name).string(), mime, {}};
    const std::string pipeline = "videotestsrc num-buffers=60 ! video/x-raw,width=160,height=120,framerate=30/1 ! " +
                                 video + " ! " + mux + " name=m ! filesink location=" + clip.path +
                                 " audiotestsrc num-buffers=100 samplesperbuffer=960 ! " +
                                 "audio/x-raw,rate=48000,channels=2 ! audioconvert ! " + audio + " ! m.";
    std::vector<std::string> argv{"sh", "-c", "gst-launch-1.0 -q " + pipeline};
    if (run_capture(argv, 60s)) clip.bytes = read_file(clip.path);
    return clip;
}

// Plays each clip through a MediaSource (muted, so only the codecs count)
// as soon as the page loads; window.__played[name] says how far it got.
const std::string kMediaSourcePage = R"(<!doctype html><title>media source</title><body><script>
window.__played = {};
async function play(name, type) {
    const state = window.__played[name] = {step: 'start'};
    try {
        const video = document.createElement('video');
        video.muted = true;
        document.body.append(video);
        const source = new MediaSource();
        video.src = URL.createObjectURL(source);
        await new Promise(r => source.addEventListener('sourceopen', r, {once: true}));
        const buffer = source.addSourceBuffer(type);
        const data = await (await fetch('/' + name)).arrayBuffer();
        state.step = 'append';
        await new Promise((resolve, reject) => {
            buffer.addEventListener('updateend', resolve, {once: true});
            buffer.addEventListener('error', () => reject(new Error('appendBuffer failed')), {once: true});
            buffer.appendBuffer(data);
        });
        source.endOfStream();
        state.step = 'play';
        await video.play();
        const report = () => {
            state.time = video.currentTime;
            state.width = video.videoWidth;
            state.frames = video.getVideoPlaybackQuality().totalVideoFrames;
            state.error = video.error ? video.error.message || String(video.error.code) : undefined;
        };
        video.addEventListener('timeupdate', report);
        video.addEventListener('ended', report);
        state.step = 'playing';
    } catch (e) {
        state.error = e.name + ': ' + e.message;
    }
}
for (const [name, type] of CLIPS) play(name, type);
</script>)";

struct MediaType {
    std::string query;  // a script expression that resolves true when supported
    std::string what;
};

TEST(WebPlatform, MediaSourceAndWebCodecsTakeTheCommonCodecsAndPlayClipsMadeHere) {
    HttpServer server;
    TempDir home, clips;
    std::vector<Clip> made = {
        make_clip(clips, "vp9-opus.webm", "video/webm; codecs=\"vp9, opus\"", "vp9enc deadline=1 cpu-used=8", "opusenc",
                  "webmmux"),
        make_clip(clips, "vp8-vorbis.webm", "video/webm; codecs=\"vp8, vorbis\"", "vp8enc deadline=1", "vorbisenc",
                  "webmmux"),
    };
    // H.264 where an encoder is installed (gstreamer1.0-plugins-bad has openh264).
    Clip h264 = make_clip(clips, "h264-aac.mp4", "video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"",
                          "openh264enc ! h264parse", "avenc_aac ! aacparse", "mp4mux fragment-duration=500");
    if (!h264.bytes.empty()) made.push_back(h264);
    else std::cerr << "no H.264 encoder here: the MP4 clip is not played\n";

    json list = json::array();
    for (const Clip& clip : made) {
        ASSERT_FALSE(clip.bytes.empty()) << "gst-launch-1.0 could not make " << clip.path;
        const std::string name = std::filesystem::path(clip.path).filename().string();
        server.page("/" + name, clip.bytes, clip.mime.substr(0, clip.mime.find(';')));
        list.push_back({name, clip.mime});
    }
    std::string page = kMediaSourcePage;
    page.replace(page.find("CLIPS"), 5, list.dump());
    server.page("/", page);

    Host host(window(server.url("/"), "vireo-e2e-media-source"), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();

    const MediaType types[] = {
        {R"(MediaSource.isTypeSupported('video/mp4; codecs="avc1.42E01E"'))", "H.264 in MP4"},
        {R"(MediaSource.isTypeSupported('audio/mp4; codecs="mp4a.40.2"'))", "AAC in MP4"},
        {R"(MediaSource.isTypeSupported('video/mp4; codecs="avc1.42E01E, mp4a.40.2"'))", "H.264/AAC in MP4"},
        {R"(MediaSource.isTypeSupported('video/webm; codecs="vp9, opus"'))", "VP9/Opus in WebM"},
        {R"(MediaSource.isTypeSupported('video/webm; codecs="vp9"'))", "VP9 in WebM"},
        {R"(MediaSource.isTypeSupported('audio/webm; codecs="opus"'))", "Opus in WebM"},
        {R"(MediaSource.isTypeSupported('video/webm; codecs="vp8, vorbis"'))", "VP8/Vorbis in WebM"},
        {"(await VideoEncoder.isConfigSupported({codec: 'avc1.42001f', width: 320, height: 240})).supported",
         "WebCodecs H.264 encoder"},
        {"(await VideoEncoder.isConfigSupported({codec: 'av01.0.04M.08', width: 320, height: 240})).supported",
         "WebCodecs AV1 encoder"},
        {"(await VideoEncoder.isConfigSupported({codec: 'vp09.00.10.08', width: 320, height: 240})).supported",
         "WebCodecs VP9 encoder"},
        {"(await VideoDecoder.isConfigSupported({codec: 'avc1.42001f'})).supported", "WebCodecs H.264 decoder"},
    };
    for (const MediaType& type : types) {
        EvalResult answer = host.try_eval("return " + type.query + ";");
        EXPECT_TRUE(answer.ok && answer.value == true)
            << type.what << ": expected supported, saw " << (answer.ok ? answer.value.dump() : answer.error);
    }

    for (const json& clip : list) {
        const std::string name = clip[0];
        const std::string state = "window.__played['" + name + "']";
        EXPECT_TRUE(host.wait_for(state + " && (" + state + ".error !== undefined || " + state + ".time > 0.5)", 30s))
            << name << ": expected playback past 0.5 s, saw " << host.eval("return " + state + " || null;").dump();
        json seen = host.eval("return " + state + " || null;");
        EXPECT_TRUE(seen.is_object() && !seen.contains("error")) << name << ": " << seen.dump();
        EXPECT_EQ(seen.value("width", 0), 160) << name << ": " << seen.dump();
        EXPECT_GT(seen.value("frames", 0), 0) << name << ": no frame decoded; " << seen.dump();
    }
}

// An unmuted clip and an AudioContext, started by the page as it loads,
// with no gesture of the person's.
const std::string kAutoplayPage = R"(<!doctype html><title>autoplay</title><body><script>
window.__audio = {};
const audio = new Audio('/tone.webm');
audio.addEventListener('timeupdate', () => window.__audio.time = audio.currentTime);
audio.play().then(() => window.__audio.play = 'played', e => window.__audio.play = e.name);
const context = new AudioContext();
const tone = context.createOscillator();
tone.connect(context.destination);
tone.start();
window.__audio.context = () => context.state;
</script>)";

TEST(WebPlatform, MediaWithSoundStartsWithoutAGesture) {
    HttpServer server;
    TempDir home, clips;
    Clip tone = make_clip(clips, "tone.webm", "audio/webm", "vp8enc deadline=1", "opusenc", "webmmux");
    ASSERT_FALSE(tone.bytes.empty()) << "gst-launch-1.0 could not make " << tone.path;
    server.page("/tone.webm", tone.bytes, "video/webm");
    server.page("/", kAutoplayPage);
    Host host(window(server.url("/"), "vireo-e2e-autoplay"), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();

    EXPECT_TRUE(host.wait_for("window.__audio.play !== undefined", 20s)) << "play() never settled";
    EXPECT_EQ(host.eval("return window.__audio.play || null;"), json("played"))
        << "an unmuted play() without a gesture";
    EXPECT_TRUE(host.wait_for("window.__audio.time > 0.2", 20s))
        << "the unmuted clip did not advance; saw " << host.eval("return window.__audio.time || null;").dump();
    EXPECT_EQ(host.eval("return audio.muted;"), false);
    EXPECT_TRUE(host.wait_for("window.__audio.context() === 'running'", 20s))
        << "expected the AudioContext running, saw " << host.eval("return window.__audio.context();").dump();
}

// The view's settings give what the configuration means on Windows (media
// with sound without a gesture, WebRTC, media streams) and keep what the
// window's description says about development tools and new windows.
TEST(WebPlatform, ViewSettingsAllowMediaAndCallsAndKeepTheWindowsKeys) {
    struct Case {
        json description;  // keys added to the window
        json settings;
    };
    const json media = {{"webrtc", true}, {"media_stream", true}, {"gesture_required", false}, {"autoplay", "allow"}};
    auto with = [&](bool devtools) {
        json all = media;
        all["developer_extras"] = devtools;
        all["open_windows"] = false;
        return all;
    };
    const Case cases[] = {
        {json::object(), with(false)},
        {{{"devtools", true}}, with(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.dump());
        HttpServer server;
        TempDir home;
        server.page("/", "<!doctype html><title>settings</title>");
        json windows = window(server.url("/"), "vireo-e2e-view-settings");
        windows[0].update(c.description);
        Host host(windows, home.str());
        ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();
        EvalResult seen = host.request({{"op", "view-settings"}});
        ASSERT_TRUE(seen.ok) << seen.error;
        EXPECT_EQ(seen.value, c.settings);
    }
}

// Records the page's dark preference at load and every change after.
const std::string kColorSchemePage = R"(<!doctype html><title>colour scheme</title><body><script>
const query = matchMedia('(prefers-color-scheme: dark)');
window.__dark = {atLoad: query.matches, changes: []};
query.addEventListener('change', e => window.__dark.changes.push(e.matches));
</script>)";

// The payloads of the theme-changed events native listeners saw.
json themes_seen(Host& host) {
    EvalResult events = host.request({{"op", "native-events"}});
    json themes = json::array();
    if (!events.ok) return events.error;
    for (const json& e : events.value)
        if (e.value("name", "") == "vireo://theme-changed") themes.push_back(e["payload"]);
    return themes;
}

TEST(WebPlatform, ColorSchemeFollowsTheDesktopPortalAtStartAndWhenItChanges) {
    struct Case {
        std::string what;
        std::optional<uint32_t> portal;  // the portal's color-scheme; nullopt: no portal on the bus
        std::optional<std::string> theme;
        int version;  // of the portal's interface: 1 has only Read
        bool dark;
        std::vector<std::pair<uint32_t, bool>> changes;  // then: the portal's new value, dark after it
        json themes;                                     // the window's theme-changed payloads, from the start on
    };
    const Case cases[] = {
        {"portal prefers dark",
         1u,
         std::nullopt,
         2,
         true,
         {{2u, false}, {1u, true}, {0u, false}},
         {"dark", "light", "dark", "light"}},
        {"portal prefers light", 2u, std::nullopt, 2, false, {{1u, true}}, {"dark"}},
        {"older portal with only Read", 1u, std::nullopt, 1, true, {{2u, false}}, {"dark", "light"}},
        {"no preference", 0u, std::nullopt, 2, false, {}, json::array()},
        {"no portal", std::nullopt, std::nullopt, 2, false, {}, json::array()},
        {"window theme wins", 1u, std::string("light"), 2, false, {}, json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionBus bus;
        std::unique_ptr<SettingsPortal> portal;
        if (c.portal) {
            portal = std::make_unique<SettingsPortal>(bus.address(), *c.portal, c.version);
            ASSERT_TRUE(portal->ready()) << "the stand-in portal did not get its name";
        }
        HttpServer server;
        TempDir home;
        server.page("/", kColorSchemePage);
        json windows = window(server.url("/"), "vireo-e2e-colour-scheme");
        if (c.theme) windows[0]["theme"] = *c.theme;
        Host host(windows, home.str(), {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
        ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();
        EXPECT_EQ(host.eval("return window.__dark.atLoad;"), c.dark)
            << "at load; changes seen: " << host.eval("return window.__dark.changes;").dump();

        size_t seen = 0;
        for (const auto& [value, dark] : c.changes) {
            portal->set_color_scheme(value);
            ++seen;
            const std::string expected = dark ? "true" : "false";
            EXPECT_TRUE(host.wait_for("window.__dark.changes.length === " + std::to_string(seen) +
                                          " && window.__dark.changes.at(-1) === " + expected,
                                      10s))
                << "after SettingChanged " << value << " expected the listener to see " << expected << ", saw changes "
                << host.eval("return window.__dark.changes;").dump();
        }
        EXPECT_EQ(host.eval("return matchMedia('(prefers-color-scheme: dark)').matches;"),
                  c.changes.empty() ? c.dark : c.changes.back().second);
        // The window reports each change as its theme, and nothing when the
        // desktop's answer is what GTK had already.
        EXPECT_EQ(themes_seen(host), c.themes);
    }
}

// Accept-Language carries the whole list. navigator.languages holds only
// the most preferred language: WebKit always gives pages a single one there
// (https://bugs.webkit.org/show_bug.cgi?id=163220).
TEST(WebPlatform, LanguagesAreTheLocaleListWithFallbacks) {
    struct Case {
        std::map<std::string, std::string> env;
        json languages;
        std::string accept_language;
    };
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}, "de-DE,de;q=0.90"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr_CA:en"}},
         {"fr-CA"},
         "fr-CA,fr;q=0.90,en;q=0.80,de-DE;q=0.70,de;q=0.60"},
        {{{"LC_ALL", "pt_BR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {"pt-BR"}, "pt-BR,pt;q=0.90"},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de_DE"}}, {"en-US"}, "en-US,en;q=0.90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(json(c.env).dump());
        HttpServer server;
        TempDir home;
        server.page("/", "<!doctype html><title>languages</title>");
        Host host(window(server.url("/"), "vireo-e2e-languages"), home.str(), locale_env(c.env));
        ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();
        EXPECT_EQ(host.eval("return navigator.languages;"), c.languages);
        EXPECT_EQ(server.accept_language("/"), c.accept_language);
    }
}

}  // namespace
}  // namespace e2e
