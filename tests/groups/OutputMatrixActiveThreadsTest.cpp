// The output matrix of a relay read over TCP while it runs: the active signals the worker's poll
// brings in while another thread reads them, and the frame's clearing and used-signals filter.

#include "OutputMatrixTestSupport.h"

#include "model/PageView.h"
#include "platform/RecordingCanvas.h"
#include "platform/SingleLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

class OutputMatrixActiveThreads : public MatrixRelayTest {};

bool Active(const CParameter* item)
{
    return item->Matrix().Has(MatrixItemState::kActive);
}

template <class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

} // namespace

TEST_F(OutputMatrixActiveThreads, ActiveSignalsFollowTheRelayWhilePolling)
{
    StartMatrixRelay("matrix-10.json");
    CDevice device;
    COutputMatrixGroup* matrix = ReadModel(device);
    ASSERT_NE(matrix, nullptr);
    ASSERT_NE(matrix->GetOutputList(), nullptr);
    // OMC_Stage04 drives relays 1 and 4 (element 1 holds 9), OMC_Stage02 the LED 2.
    const CParameter* stage4 = matrix->FindRowByName("OMC_Stage04");
    const CParameter* stage2 = matrix->FindRowByName("OMC_Stage02");
    const CParameter* t1 = matrix->GetOutputList()->FindParam("T1");
    const CParameter* t2 = matrix->GetOutputList()->FindParam("T2");
    const CParameter* t4 = matrix->GetOutputList()->FindParam("T4");
    const CParameter* l2 = matrix->GetOutputList()->FindParam("L2");

    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread worker([&] {
        while (!stop.load()) {
            if (matrix->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask) == 1)
                polls.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    relay->SetValue("ActiveSignals", 2, "OMC_Stage04");
    EXPECT_TRUE(WaitFor([&] { return Active(stage4) && Active(t1) && Active(t4); }));
    EXPECT_FALSE(Active(stage2));
    EXPECT_FALSE(Active(t2));
    relay->SetValue("ActiveSignals", 0, "OMC_Stage02");
    relay->SetValue("ActiveSignals", 2, "-");
    EXPECT_TRUE(WaitFor([&] { return Active(stage2) && Active(l2) && !Active(stage4) && !Active(t1); }));
    relay->SetValue("ActiveSignals", 0, "-");
    EXPECT_TRUE(WaitFor([&] { return !Active(stage2) && !Active(l2); }));
    stop.store(true);
    worker.join();
    EXPECT_GT(polls.load(), 2);

    // A poll that finds the port taken gives up at once.
    platform::CSingleLock held(&tcp.PortLock());
    ASSERT_TRUE(held.Lock(0));
    const std::size_t commands = Commands().size();
    EXPECT_EQ(matrix->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask), 0);
    EXPECT_EQ(Commands().size(), commands);
    held.Unlock();
    matrix->ClearActiveFlags();
    EXPECT_FALSE(Active(stage2));
}

// The window draws the type-4 page, which assigns the outputs' kinds again each time, while the
// worker's poll works out the active outputs from them: the poll leaves the outputs while a
// drawing holds the page, and they still follow the relay.
TEST_F(OutputMatrixActiveThreads, ActiveOutputsFollowTheRelayWhileThePageIsDrawn)
{
    StartMatrixRelay("matrix-10.json");
    CDevice device;
    COutputMatrixGroup* matrix = ReadModel(device);
    ASSERT_NE(matrix, nullptr);
    ASSERT_NE(matrix->GetOutputList(), nullptr);
    const CParameter* t1 = matrix->GetOutputList()->FindParam("T1");
    const CParameter* t4 = matrix->GetOutputList()->FindParam("T4");
    const CParameter* l2 = matrix->GetOutputList()->FindParam("L2");

    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) {
            matrix->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto drawnUntil = [&](auto condition) {
        for (int i = 0; i < 2000 && !condition(); ++i) {
            PageViewState view;
            platform::CRecordingCanvas dc({1600, 140});
            PageContext context{dc, view};
            matrix->Draw(context);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    };
    relay->SetValue("ActiveSignals", 2, "OMC_Stage04");
    EXPECT_TRUE(drawnUntil([&] { return Active(t1) && Active(t4) && !Active(l2); }));
    relay->SetValue("ActiveSignals", 0, "OMC_Stage02");
    relay->SetValue("ActiveSignals", 2, "-");
    EXPECT_TRUE(drawnUntil([&] { return Active(l2) && !Active(t1) && !Active(t4); }));
    stop.store(true);
    worker.join();
}

TEST_F(OutputMatrixActiveThreads, ClearingAndTheUsedSignalsFilterOnTheRelaysMatrix)
{
    StartMatrixRelay("matrix-12.json");
    CDevice device;
    COutputMatrixGroup* matrix = ReadModel(device);
    ASSERT_NE(matrix, nullptr);

    // What each page should show, worked out from the relay's rows: the rows after marker 17
    // stay off the type-4 page; a used row has a connection on the page.
    struct Expected {
        std::vector<std::string> all, used;
    };
    std::map<int32_t, Expected> pages;
    relay->WithDevice([&](sim::CSimDevice& d) {
        const sim::CSimGroup* group = sim::FindGroup(d, "OutputMatrix");
        bool hidden = false;
        for (const std::string& entry : group->entries) {
            hidden = hidden || entry == "17";
            if (!entry.starts_with("OMC_"))
                continue;
            const auto v = [&](int e) { return std::stoi(d.FindItem(entry)->values[static_cast<std::size_t>(e)]); };
            const bool used4 = v(0) != 0 || (v(1) & 127) != 0 || v(11) != 0;
            const bool used5 = v(4) != 0 || v(5) != 0 || v(8) != 0 || v(9) != 0;
            const bool used16 = v(6) != 0;
            for (const auto& [page, used] : {std::pair{4, used4}, std::pair{5, used5}, std::pair{16, used16}}) {
                if (page == 4 && hidden)
                    continue;
                pages[page].all.push_back(entry);
                if (used)
                    pages[page].used.push_back(entry);
            }
        }
    });
    const auto names = [](const std::vector<CParameter*>& rows) {
        std::vector<std::string> out;
        for (const CParameter* row : rows)
            out.push_back(row->GetName());
        return out;
    };
    for (const int32_t page : {4, 5, 16}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(names(matrix->BuildRows(&device, false, page)), pages[page].all);
        device.SetShowOnlyUsedSg(true);
        EXPECT_EQ(names(matrix->BuildRows(&device, device.GetShowOnlyUsedSg(), page)), pages[page].used);
        device.SetShowOnlyUsedSg(false);
    }
    EXPECT_EQ(pages[4].all.size(), 56u);
    ASSERT_FALSE(pages[4].used.empty());

    // Clear Matrix Connections: every row loses its relay, LED and flexible-relay bits, and keeps
    // the bits of the other pages.
    EXPECT_EQ(matrix->ClearMatrixConnections(), 60);
    EXPECT_TRUE(matrix->BuildRows(&device, true, 4).empty());
    EXPECT_EQ(names(matrix->BuildRows(&device, true, 5)), pages[5].used);
    for (CParameter* row : matrix->BuildRows(&device, false, 5)) {
        EXPECT_TRUE(row->TestWriteFlags(kWriteChanged));
        EXPECT_EQ(row->GetValueList().CountLines(), 12);
    }
}
