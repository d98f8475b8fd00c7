#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

namespace kestrovin {

// The state of an async or stream holder: loading, a value, or an error. The last
// value is kept while a new build is loading and after it fails, so a page can keep
// showing it; the error is kept while loading again.
template<typename T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_loading = false;
        result.m_value.emplace(std::move(value));
        return result;
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error != nullptr; }
    // The current or last value; only when hasValue().
    const T& value() const { return *m_value; }
    const std::optional<T>& valueOrNone() const { return m_value; }
    // The value of a settled state, neither loading again nor failed; else null.
    const T* settledValue() const { return !m_loading && !m_error && m_value ? &*m_value : nullptr; }
    std::exception_ptr error() const { return m_error; }

    // This state going to loading, keeping its value and error.
    AsyncValue asLoading() const
    {
        AsyncValue result = *this;
        result.m_loading = true;
        return result;
    }
    // This state failing: not loading, last value kept.
    AsyncValue withError(std::exception_ptr error) const
    {
        AsyncValue result = *this;
        result.m_loading = false;
        result.m_error = std::move(error);
        return result;
    }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b)
        requires std::equality_comparable<T>
    {
        return a.m_loading == b.m_loading && a.m_value == b.m_value && a.m_error == b.m_error;
    }

private:
    AsyncValue() = default;

    bool m_loading = true;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace kestrovin
