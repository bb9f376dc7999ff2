#pragma once
// The result codes of a command transaction, as every device operation returns them.

// The result of a transaction (Transact, Command and the attempts below them).
enum TransactionResult : int {
    kTransactDone = 0,          // at the first attempt
    kTransactRetried = 1,       // after one or more retries
    kTransactRefused = 2,       // device error, refused command, line too long, or no answer to this command
    kTransactNoResponse = 3,
    kTransactCancelled = 4,     // by the user or aborted
    kTransactNotOpen = 5,       // the port is not open or could not be written
    // Seen only by the retry loop.
    kAttemptTooLong = 6,        // the reply was longer than the caller's limit
    kAttemptNotWritten = 7,     // the command could not be written or the frame was refused
};

// Done, at the first attempt or after retries: the relay accepted the command.
inline constexpr bool TransactionSucceeded(int result)
{
    return result == kTransactDone || result == kTransactRetried;
}
