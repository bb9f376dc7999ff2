/*
 * Inflates a whole gzip stream in one zlib call for comparison in tests, and gives an empty string
 * if it is broken, incomplete or larger than 64 KiB unpacked.
 */
#pragma once
// The contents of a gzip file as the relay receives it.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scltest {

inline std::string Gunzip(const std::vector<uint8_t>& bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    std::string out(64 * 1024, '\0');
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(result == Z_STREAM_END ? stream.total_out : 0);
    inflateEnd(&stream);
    return out;
}

} // namespace scltest
