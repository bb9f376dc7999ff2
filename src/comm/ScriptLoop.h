#pragma once
// One loop counter of a script: "(for %n=first:step:last)" starts it, "(end %n)" advances it.

#include <cstdint>

class CScriptLoop {
public:
    virtual ~CScriptLoop() = default;

    // Only mode 1 starts the loop. The step runs towards `end` whatever its sign.
    void Start(int mode, int32_t start, int32_t end, int32_t step);
    int32_t GetValue() const { return m_current; }
    // Adds the step; true while the value has not passed the end. A value that would leave the
    // 32-bit range has passed it.
    bool Next();

private:
    int32_t m_current = 0;
    int32_t m_start = 0;
    int32_t m_end = 0;
    int32_t m_step = 0;
};
