#pragma once
// Byte strings written as numbers, so that tests never depend on how a literal is encoded.

#include <initializer_list>
#include <string>

inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes)
        text += static_cast<char>(b);
    return text;
}
