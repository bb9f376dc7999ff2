#pragma once
// A block of samples that is handed out only while locked, the way the record readers, the
// analysis and the player use it. The memory comes from calloc, so a large record costs address
// space, not touched pages, until it is filled; an allocation failure is an answer, not an
// exception.

#include <cstddef>
#include <cstdlib>
#include <memory>

template <typename T>
class CSampleBlock {
public:
    // Frees what was held, then holds `count` zeroed values; false (and empty) when that fails.
    bool Alloc(std::size_t count)
    {
        Free();
        if (count == 0)
            return false;
        m_data.reset(static_cast<T*>(std::calloc(count, sizeof(T))));
        m_count = m_data ? count : 0;
        return m_data != nullptr;
    }
    void Free()
    {
        m_locked = false;
        m_data.reset();
        m_count = 0;
    }
    bool IsAllocated() const { return m_data != nullptr; }
    std::size_t Count() const { return m_count; }

    bool Lock()
    {
        if (!m_data)
            return false;
        m_locked = true;
        return true;
    }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }

    // The values while locked; null otherwise.
    T* Locked() { return m_locked ? m_data.get() : nullptr; }
    const T* Locked() const { return m_locked ? m_data.get() : nullptr; }
    // Blocks that are never unlocked (the scaled copy, the time table).
    T* Data() { return m_data.get(); }
    const T* Data() const { return m_data.get(); }

private:
    struct FreeDeleter {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, FreeDeleter> m_data;
    std::size_t m_count = 0;
    bool m_locked = false;
};
