/*
 * A pull callback that hands a parser decompressed bytes and leaves in the input's flags why it
 * stopped with -1.
 */
#include "iec61850/SclFileInput.h"

#include <algorithm>

int ReadSclFileInput(void* context, char* buffer, int length)
{
    auto* input = static_cast<SclFileInput*>(context);
    const int got = gzread(input->file, buffer, static_cast<unsigned>(std::max(length, 0)));
    if (got < 0) {
        input->readError = true;
        return -1;
    }
    input->total += static_cast<size_t>(got);
    // The total counts decompressed bytes; reaching exactly the limit still passes.
    if (input->total > input->limit) {
        input->tooLarge = true;
        return -1;
    }
    return got;
}
