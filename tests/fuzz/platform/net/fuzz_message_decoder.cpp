// Message decoder on outside bytes: one CBOR map, then every parameter value read with each type.

#include "Exceptions.h"
#include "Message.h"
#include "Param.h"

#include <QCborArray>
#include <QCborMap>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QCborMap msg = mv::net::decodeMessage(bytes);
        // A missing or non-array params gives an empty loop. Each entry with a recognised type has
        // its value decoded with that type. A failure there is caught per value, so later values
        // are still tried.
        for (const QCborValue& v : msg.value(QLatin1String("params")).toArray()) {
            const QCborMap p = v.toMap();
            mv::net::ParamType type{};
            if (!mv::net::parseParamType(p.value(QLatin1String("type")).toString(), type))
                continue;
            try {
                mv::net::decodeValue(type, p.value(QLatin1String("value")));
            } catch (const mv::ENetworkError&) {
            }
        }
        // The callback argument is also converted to JSON, however deeply it is nested.
        msg.value(QLatin1String("cb")).toMap().value(QLatin1String("arg")).toJsonValue();
    } catch (const mv::ENetworkError&) {
    }
    return 0;
}
