/*
 * Resets the shared flags one by one and creates the single mailbox on first use. Another thread
 * may see a half-finished reset, as each store is atomic only by itself.
 */
#include "shell/ComThreadMailbox.h"

namespace shell {

void ComThreadMailbox::Reset()
{
    for (std::atomic<bool>* flag : {&RedrawParamView, &RedrawCaption, &DisconnectRequest, &RebootNeeded,
                                    &AskRebootNow, &RebootQuestionShown, &MenuRefreshNeeded, &BootPending,
                                    &AutoReadRecords, &ThreadRunning})
        flag->store(false);
    LastActivityTick.store(0);
    LastPollMs.store(0);
    ResumeWriteEvent.store(-1);
    AbortReason.store(0);
}

ComThreadMailbox& Mailbox()
{
    static ComThreadMailbox mailbox;
    return mailbox;
}

} // namespace shell
