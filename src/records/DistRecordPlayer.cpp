/*
 * Loads a record's analog samples into one slot of a device's signal player. The channels are
 * locked for the whole transfer; the slot is allocated by a command, the reply is parsed into a
 * list of player channels, the slot's buffers are cleared, and the channel table then sends its
 * samples according to that list. A failing step ends the transfer, and the guard object releases
 * the locks on every return.
 */
#include "records/DistRecord.h"

#include "comm/ComPort.h"
#include "comm/TransactionResult.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "records/PlayerChannelInfo.h"
#include "records/PlayerItems.h"

namespace {

constexpr size_t kAllocateReplyLimit = 1024;

void Log(CProgressLogDlg* progress, const std::string& text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

// Unlocks every channel when it goes.
class CChannelsLocked {
public:
    // The result of LockAll is kept so that the destructor calls UnlockAll only after a lock that
    // succeeded.
    explicit CChannelsLocked(CChannelTable& channels) : m_channels(channels), m_locked(channels.LockAll()) {}
    ~CChannelsLocked()
    {
        if (m_locked)
            m_channels.UnlockAll();
    }
    CChannelsLocked(const CChannelsLocked&) = delete;
    CChannelsLocked& operator=(const CChannelsLocked&) = delete;
    bool Locked() const { return m_locked; }

private:
    CChannelTable& m_channels;
    bool m_locked;
};

} // namespace

bool CDistRecord::SendToPlayer(CComPort& port, CProgressLogDlg* progress, int slot, bool alwaysSend)
{
    CChannelsLocked locked(config.channels);
    if (!locked.Locked())
        return false;
    const int k = config.sampling.GetSamplesPerCycle();
    if (k == 0) {
        IHost::Current().ShowSystemMessage("Cannot read sample rate!", "Disturbance record", SystemIcon::Error);
        return false;
    }
    const int words = CChannelTable::PlayerSampleCount(k, config.sampling.SampleCount());
    if (words <= 0) {
        // Only a rate above the player's own gets a message here; other reasons for an empty
        // length just return false.
        if (k > kPlayerSamplesPerCycle)
            IHost::Current().AskMessage(kMsgSampleRateError, 0, {Utf8ToUtf16(std::to_string(k))});
        return false;
    }
    std::string reply;
    // The item name is passed with its length, which printf formats take as an int, so it needs no
    // terminating zero. Slot 2 with 4000 words gives a command that ends in "[2]=4000".
    const int result = port.Transact(FormatText("s %.*s[%d]=%d", static_cast<int>(kAllocatePlayerItem.size()),
                                                kAllocatePlayerItem.data(), slot, words),
                                     &reply, kPlayerAllocatePrompt, true, progress, kAllocateReplyLimit);
    // A refused allocation, or one that lists no channel or too many, plays nothing: that is a
    // failure, not a record sent.
    if (!TransactionSucceeded(result)) {
        Log(progress, "The device did not allocate the player slot.");
        return false;
    }
    // The allocation itself has already gone out by now; what is skipped is the clearing and the
    // samples. Only the reply is compared, so samples changed since the last transfer need
    // alwaysSend when the reply stays the same.
    if (reply == playerAllocationReply && !alwaysSend)
        return true;
    playerAllocationReply = reply;
    std::vector<PlayerChannelInfo> player;
    if (const PlayerDescriptorError error = ParsePlayerChannelList(reply, player); error != PlayerDescriptorError::None) {
        Log(progress, PlayerDescriptorErrorText(error));
        return false;
    }
    // SetItem reports failure as 0, and no samples are sent unless the slot was cleared.
    if (port.SetItem(FormatText("%.*s[%d]", static_cast<int>(kClearPlayerBuffersItem.size()),
                                kClearPlayerBuffersItem.data(), slot),
                     "1", progress) == 0)
        return false;
    return config.channels.SendToPlayer(port, k, player, progress);
}
