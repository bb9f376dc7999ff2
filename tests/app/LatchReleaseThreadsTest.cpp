// Release all latches against the relay simulator: what the relay receives for each answer and
// failure, and the message the user gets.

#include "../model/GroupTestSupport.h"

#include "app/service/LatchRelease.h"

#include "FakeHost.h"

#include <algorithm>

namespace {

// Both items the release writes, in the order the commands are expected. The refusal test below
// starts a relay that lacks the first one.
constexpr const char* kRelay = R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [
    {"name": "OM_ResetLatches", "access": "R OpC", "range": "ENUM - Reset", "values": ["-"]},
    {"name": "ArcResetLatchAll", "access": "R OpC", "range": "ENUM - Reset", "values": ["-"]}
  ]
})";

class LatchReleaseThreads : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        IHost::SetCurrent(&host);
    }
    // The current host is a pointer to a member of this fixture, so it is taken back before the
    // base tears down and the member is destroyed.
    void TearDown() override
    {
        IHost::SetCurrent(nullptr);
        GroupTest::TearDown();
    }
    static std::vector<int> Asked(const FakeHost& host)
    {
        std::vector<int> codes;
        for (const FakeHost::Question& q : host.Questions())
            codes.push_back(q.code);
        return codes;
    }

    FakeHost host;
};

} // namespace

TEST_F(LatchReleaseThreads, WhatTheRelayReceivesForEachAnswer)
{
    StartRelay(kRelay);
    const std::vector<std::string> both{"s OM_ResetLatches=#1", "s ArcResetLatchAll=#1"};
    struct Case {
        const char* name;
        int answer;
        bool withPort;
        bool documentLoaded;
        std::vector<std::string> sent;
        std::vector<int> asked;
        bool released;
    };
    // Question 37 comes in each case, and No ends there. After Yes, a missing port or an empty
    // document sends nothing and adds 38, while a release sends both commands and adds no second
    // question.
    const Case cases[] = {
        {"answered No", kResultNo, true, true, {}, {37}, false},
        {"no online port", kResultYes, false, true, {}, {37, 38}, false},
        {"empty document", kResultYes, true, false, {}, {37, 38}, false},
        {"released", kResultYes, true, true, both, {37}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case keeps the recorded questions apart; the transcript is cleared
        // below for the same reason, as the cases share one relay.
        FakeHost answers;
        IHost::SetCurrent(&answers);
        answers.Answer({c.answer});
        relay->Transcript().Clear();
        EXPECT_EQ(CLatchRelease::ReleaseAllLatches(c.withPort ? &port : nullptr, c.documentLoaded, &dlg), c.released);
        EXPECT_EQ(Commands(), c.sent);
        EXPECT_EQ(Asked(answers), c.asked);
        // The case's own host is destroyed at the end of this pass, so the current host must point
        // back to the fixture's before that.
        IHost::SetCurrent(&host);
    }
}

TEST_F(LatchReleaseThreads, ARefusedReleaseStopsAndTellsTheUser)
{
    // A relay without the output matrix latches refuses the first command.
    StartRelay(R"({"identity": ["ZOLT 815"], "prompt": "plain",
                   "items": [{"name": "ArcResetLatchAll", "access": "R OpC", "range": "ENUM - Reset", "values": ["-"]}]})");
    host.Answer({kResultYes});
    relay->Transcript().Clear();
    EXPECT_FALSE(CLatchRelease::ReleaseAllLatches(&port, true, &dlg));
    const std::vector<std::string> sent = Commands();
    ASSERT_FALSE(sent.empty());
    // The refused command may be sent more than once, so its count is left open, but
    // ArcResetLatchAll must not follow although this relay has it. all_of also holds for an empty
    // list, hence the check before it.
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](const std::string& s) { return s == "s OM_ResetLatches=#1"; }));
    EXPECT_EQ(Asked(host), (std::vector<int>{37, 38}));

    // Disabled on a SPA-bus line, and offline or without a document.
    EXPECT_TRUE(CLatchRelease::IsEnabled(true, true, &port));
    EXPECT_FALSE(CLatchRelease::IsEnabled(false, true, &port));
    EXPECT_FALSE(CLatchRelease::IsEnabled(true, false, &port));
    EXPECT_FALSE(CLatchRelease::IsEnabled(true, true, nullptr));
    port.SetSpaBusMode(true);
    EXPECT_FALSE(CLatchRelease::IsEnabled(true, true, &port));
    port.SetSpaBusMode(false);
}
