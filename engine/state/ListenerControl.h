#pragma once

namespace kestrovin {

// The holder-side record of one listener; Subscription closes it.
class ListenerControl {
public:
    virtual ~ListenerControl() = default;
    virtual void close() = 0;
    bool isOpen() const { return m_open; }

protected:
    bool m_open = true;
};

} // namespace kestrovin
