#pragma once
// Whether the client of the request running on this thread has gone away. The transport sets
// one per connection thread; the data side stops a statement whose client has left.

#include <functional>

namespace srv {

class ClientWatch {
public:
    explicit ClientWatch(std::function<bool()> clientGone);
    ~ClientWatch();
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;
    /// The check of this thread; nullptr when none is set.
    static const std::function<bool()>* current();

private:
    const std::function<bool()>* m_previous;
    std::function<bool()> m_check;
};

} // namespace srv
