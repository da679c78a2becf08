// The event bus: native listeners, page listeners fed by a long-poll in
// order, targets, documents that replace each other, and the `event` group.
#include <gtest/gtest.h>

#include "core/models/event_bus.hpp"
#include "core/groups/event_group.hpp"
#include "support/reply_sink.hpp"

namespace vireo {
namespace {

using testing::RecordingSink;

const PageDocument kMain{"main", "main", "doc-1"};
const PageDocument kOther{"other", "other", "doc-2"};

// A pending fetch and what it was answered with.
struct Fetch {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    Reply reply() { return Reply(sink); }
    Json events() const { return sink->answers.empty() ? Json("pending") : sink->answers.at(0).value; }
};

TEST(EventBus, NativeListenersSeeEveryEventOfTheirNameAndMayPrevent) {
    EventBus bus;
    std::vector<std::string> seen;
    const auto id = bus.listen("a", [&](const Event& e) {
        seen.push_back(e.name + "@" + e.target.value_or("*") + "=" + e.payload.dump());
        if (e.target) e.prevent_default();
    });
    bus.listen("b", [&](const Event& e) { seen.push_back("b:" + e.payload.dump()); });
    bus.emit("a", 1);
    EXPECT_TRUE(bus.emit_to("main", "a", 2));
    EXPECT_FALSE(bus.emit_to("main", "c", 3));
    bus.unlisten(id);
    bus.emit("a", 4);
    EXPECT_EQ(seen, (std::vector<std::string>{"a@*=1", "a@main=2"}));
}

TEST(EventBus, PagesGetTheirEventsInOrderThroughOneWaitingFetch) {
    EventBus bus;
    const auto id = bus.listen_page(kMain, "tick");
    Fetch first;
    bus.fetch(kMain, first.reply());
    EXPECT_EQ(first.events(), "pending");  // waits for an event
    bus.emit("tick", 1);
    EXPECT_EQ(first.events(), (Json{{{"id", id}, {"event", "tick"}, {"payload", 1}}}));

    // Events that arrive while no fetch waits are queued, oldest first.
    for (int i = 2; i <= 4; ++i) bus.emit("tick", i);
    bus.emit("tock", 0);  // nobody listens
    Fetch second;
    bus.fetch(kMain, second.reply());
    ASSERT_EQ(second.events().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(second.events()[i]["payload"], i + 2);
}

TEST(EventBus, TargetedEventsReachOnlyThatWindowOrView) {
    EventBus bus;
    const auto main_id = bus.listen_page(kMain, "e");
    bus.listen_page(kOther, "e");
    Fetch main, other;
    bus.emit_to("main", "e", "to main");
    bus.fetch(kMain, main.reply());
    bus.fetch(kOther, other.reply());
    EXPECT_EQ(main.events(), (Json{{{"id", main_id}, {"event", "e"}, {"payload", "to main"}}}));
    EXPECT_EQ(other.events(), "pending");
    bus.emit("e", "to all");
    EXPECT_EQ(other.events()[0]["payload"], "to all");
}

TEST(EventBus, ANewDocumentInTheViewDropsTheOldOnesListeners) {
    EventBus bus;
    bus.listen_page(kMain, "e");
    Fetch old;
    bus.fetch(kMain, old.reply());
    const PageDocument next{"main", "main", "doc-3"};
    const auto id = bus.listen_page(next, "e");
    EXPECT_EQ(old.events(), Json::array());  // the old document's fetch is answered, empty
    bus.emit("e", 1);
    Fetch fresh;
    bus.fetch(next, fresh.reply());
    EXPECT_EQ(fresh.events(), (Json{{{"id", id}, {"event", "e"}, {"payload", 1}}}));
    // A view cannot remove another view's listener.
    EXPECT_FALSE(bus.unlisten_page(kOther, id));
    EXPECT_TRUE(bus.unlisten_page(next, id));
}

// A view that shows a page which never listens, or that closes, lets its
// old documents go: their fetch is answered, their listeners hear nothing
// more and nothing is queued for them; other views keep theirs.
TEST(EventBus, AViewWithANewDocumentOrClosedKeepsNothingOfItsOldOnes) {
    EventBus bus;
    bus.listen_page(kMain, "e");
    const auto other_id = bus.listen_page(kOther, "e");
    Fetch old;
    bus.fetch(kMain, old.reply());
    bus.forget_view("main");
    EXPECT_EQ(old.events(), Json::array());
    for (int i = 0; i < 3; ++i) bus.emit("e", i);
    Fetch late;  // a late fetch of the document that is gone finds nothing
    bus.fetch(kMain, late.reply());
    EXPECT_EQ(late.events(), "pending");
    Fetch other;
    bus.fetch(kOther, other.reply());
    ASSERT_EQ(other.events().size(), 3u);
    EXPECT_EQ(other.events()[0]["id"], other_id);
}

TEST(EventBus, AppListenersHearOnlyEventsSentToEveryone) {
    EventBus bus;
    const auto id = bus.listen_page(kMain, "e", /*app_only=*/true);
    Fetch fetch;
    bus.emit_to("main", "e", "to the window");
    bus.emit("e", "to everyone");
    bus.fetch(kMain, fetch.reply());
    EXPECT_EQ(fetch.events(), (Json{{{"id", id}, {"event", "e"}, {"payload", "to everyone"}}}));
}

TEST(EventBus, AQueueThatIsNeverFetchedKeepsTheNewest) {
    EventBus bus;
    bus.listen_page(kMain, "e");
    for (size_t i = 0; i < EventBus::kMaxQueued + 5; ++i) bus.emit("e", i);
    Fetch fetch;
    bus.fetch(kMain, fetch.reply());
    ASSERT_EQ(fetch.events().size(), EventBus::kMaxQueued);
    EXPECT_EQ(fetch.events()[0]["payload"], 5);
}

TEST(EventGroup, ChecksArgumentsAndEventNames) {
    EventBus bus;
    EventGroup group(bus);
    Context context(Config{}, PackageInfo{}, PermissionTable{}, AssetTable{}, std::nullopt);
    auto call = [&](std::string_view command, Json args) {
        auto sink = std::make_shared<RecordingSink>();
        Invoke invoke{"plugin:event|" + std::string(command), std::move(args), "main", "main", {}, {}, Reply(sink)};
        EXPECT_TRUE(group.handle(command, invoke, CommandEnv{context}));
        return sink->answers.at(0);
    };
    EXPECT_EQ(call("listen", {{"event", "ok-name/x:1_2"}, {"document", "d"}}).value, 1);
    const auto bad = call("listen", {{"event", "bad name"}, {"document", "d"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value, "invalid args `event` for command `listen`: event names hold only letters, digits and "
                         "-/:_ (1 to 256 characters)");
    EXPECT_EQ(call("listen", {{"event", "e"}}).value,
              "invalid args `document` for command `listen`: command listen missing required key document");
    EXPECT_EQ(call("emit_to", {{"event", "e"}}).value,
              "invalid args `target` for command `emit_to`: command emit_to missing required key target");
    EXPECT_EQ(call("unlisten", {{"event", "e"}, {"id", 99}}).value, "no listener 99 in this view");
    EXPECT_TRUE(call("unlisten", {{"event", "ok-name/x:1_2"}, {"id", 1}}).ok);
}

}  // namespace
}  // namespace vireo
