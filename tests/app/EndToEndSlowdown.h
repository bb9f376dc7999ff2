#pragma once
// Sanitizer builds run the program several times slower: the end-to-end roads' bounds grow with
// them, so that a run fails on a hang and never on the machine's speed.

#include <cstdint>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr uint32_t kSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr uint32_t kSlowdown = 4;
#else
inline constexpr uint32_t kSlowdown = 1;
#endif
#else
inline constexpr uint32_t kSlowdown = 1;
#endif
