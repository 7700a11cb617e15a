#pragma once
// Between the channel codec's byte buffers and Qt's, for the messenger and its
// method channels only (not among the layer's headers).
#include "channel/envelope.h"

#include <QByteArray>

#include <cstdint>

namespace engine {

inline QByteArray toByteArray(const chan::Buffer& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline chan::ByteView viewOf(const QByteArray& bytes)
{
    return chan::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
}

} // namespace engine
