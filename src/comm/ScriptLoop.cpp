/*
 * Counts a script loop from its start towards its end, up or down, within the 32-bit range.
 */
#include "comm/ScriptLoop.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

void CScriptLoop::Start(int mode, int32_t start, int32_t end, int32_t step)
{
    if (mode != 1)
        return;
    m_start = start;
    m_end = end;
    m_current = start;
    // The magnitude of INT32_MIN does not fit: it becomes the largest step there is.
    const int64_t magnitude = std::min<int64_t>(std::llabs(step), std::numeric_limits<int32_t>::max());
    // Start 10, end 1, step 3 gives -3: the values are 10, 7, 4 and 1, and -2 ends the loop.
    m_step = static_cast<int32_t>(end < start ? -magnitude : magnitude);
}

bool CScriptLoop::Next()
{
    const int64_t next = int64_t{m_current} + m_step;
    if (next > std::numeric_limits<int32_t>::max() || next < std::numeric_limits<int32_t>::min())
        return false;
    m_current = static_cast<int32_t>(next);
    return m_end >= m_start ? m_current <= m_end : m_current >= m_end;
}
