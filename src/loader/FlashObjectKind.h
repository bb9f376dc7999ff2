#pragma once
// What a 64 KB sector of the external flash holds at its start, as the loader tells it from the
// bytes there. The values are the codes the maintenance log and callers compare.

enum FlashObjectKind : int {
    kFlashReadFailed = 0,
    kFlashErased = 1,
    kFlashUsed = 2,
    kFlashLanguagePacket = 4,
    kFlashFont = 32,
    kFlashFile = 64,
};
