#pragma once
// Bytes written out in a test, each given as a number (or a character).
#include "channel/codec.h"

#include <cstdint>
#include <initializer_list>

inline chan::Buffer bytesOf(std::initializer_list<int> bytes)
{
    chan::Buffer out;
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}
