#pragma once
// What the network module (quilba-net.so, over libcurl) offers
// NetClient.cpp: the two exchanges themselves, once the caller has checked
// what it sends.
#include "NetClient.h"

class TNetClientModule {
public:
    virtual TNetResult
    PostForm(const TNetEndpoint& endpoint,
             const std::vector<std::pair<QByteArray, QByteArray>>& fields) const = 0;
    virtual TNetResult SendMail(const TNetEndpoint& endpoint,
                                const TMailMessage& message) const = 0;
    virtual bool NetworkAlive() const = 0;

protected:
    ~TNetClientModule() = default;
};

inline constexpr char kNetClientModule[] = "quilba-net.so";
// extern "C" void* QuilbaNetClient(), a TNetClientModule*
inline constexpr char kNetClientEntry[] = "QuilbaNetClient";
