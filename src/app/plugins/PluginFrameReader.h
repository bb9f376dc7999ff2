#pragma once
// Frames of the plugin protocol taken from the byte stream of one connection: a frame split over
// several receives is put together, several frames in one receive come out one by one. A frame
// with a wrong check value, or longer than the host accepts, is dropped whole (its length says
// how far), and the frames after it still come out.

#include "app/plugins/PluginFrame.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CPluginFrameReader {
public:
    void Append(std::string_view bytes);
    // The next whole frame with a right check value; none until more bytes arrive.
    std::optional<PluginFrame> Next();
    void Clear();

    // Frames dropped so far.
    std::size_t Dropped() const { return m_dropped; }
    // Bytes held for a frame not yet complete.
    std::size_t Pending() const { return m_buffer.size() - m_start; }

private:
    void Consume(std::size_t count);

    std::string m_buffer;
    std::size_t m_start = 0;
    uint64_t m_skip = 0; // bytes of a dropped over-long frame still to come
    std::size_t m_dropped = 0;
};
