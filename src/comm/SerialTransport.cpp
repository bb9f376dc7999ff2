#include "comm/SerialTransport.h"

// The driver takes everything, waiting while its queue is full: no limit of ours applies.
bool CSerialTransport::Send(const char* data, size_t count, uint32_t, const std::function<bool()>&)
{
    return m_line.Write(data, count) == static_cast<int>(count);
}

int CSerialTransport::ReceiveSome(void* buffer, size_t max, uint32_t waitMs)
{
    const int n = m_line.Read(buffer, max, waitMs);
    return n > 0 ? n : 0;
}
