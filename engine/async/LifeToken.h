#pragma once

#include <memory>

namespace kestrovin {

// "Continue only while the owner lives" for an owner that is neither a QObject (those
// use QPointer) nor held by a shared_ptr (those use weak_from_this): the owner holds a
// LifeToken, and a coroutine of the owner takes `watch()` before its first co_await and
// asks `alive()` after every one before it touches the owner. A copied owner gets a
// token of its own.
class LifeToken {
public:
    class Watch {
    public:
        bool alive() const { return !m_token.expired(); }

    private:
        friend class LifeToken;
        explicit Watch(std::weak_ptr<const int> token)
            : m_token(std::move(token))
        {
        }
        std::weak_ptr<const int> m_token;
    };

    LifeToken() = default;
    LifeToken(const LifeToken&) { }
    LifeToken& operator=(const LifeToken&) { return *this; }

    Watch watch() const { return Watch(m_token); }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

} // namespace kestrovin
