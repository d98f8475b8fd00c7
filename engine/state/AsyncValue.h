#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

namespace kestrovin {

// The state of an async or stream holder: loading, a value, or an error. The last
// value is kept while a new build is loading and after it fails, so a page can keep
// showing it; the error is kept while loading again. A build that loads again tells
// why: a refresh (the holder was invalidated, its inputs are the same, so what it last
// showed still stands) or a reload (something its build watched changed, so the last
// value or error belongs to other inputs and should not be shown as current).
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
    // Loading again after an input of the build changed, with a value or error kept.
    bool isReloading() const { return m_loading && m_reloading && (m_value || m_error); }
    // Loading again after an invalidation, with a value or error kept.
    bool isRefreshing() const { return m_loading && !m_reloading && (m_value || m_error); }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error != nullptr; }
    // The current or last value; only when hasValue().
    const T& value() const { return *m_value; }
    const std::optional<T>& valueOrNone() const { return m_value; }
    // The value of a settled state, neither loading again nor failed; else null.
    const T* settledValue() const { return !m_loading && !m_error && m_value ? &*m_value : nullptr; }
    std::exception_ptr error() const { return m_error; }

    // This state going to loading, keeping its value and error. A refresh keeps the
    // reason of a reload still under way: its kept value is no more current for it.
    AsyncValue asLoading() const
    {
        AsyncValue result = *this;
        result.m_reloading = m_loading && m_reloading;
        result.m_loading = true;
        return result;
    }
    // This state going to loading because an input of its build changed.
    AsyncValue asReloading() const
    {
        AsyncValue result = *this;
        result.m_loading = true;
        result.m_reloading = true;
        return result;
    }
    // This state failing: not loading, last value kept.
    AsyncValue withError(std::exception_ptr error) const
    {
        AsyncValue result = *this;
        result.m_loading = false;
        result.m_reloading = false;
        result.m_error = std::move(error);
        return result;
    }

    friend bool operator==(const AsyncValue& a, const AsyncValue& b)
        requires std::equality_comparable<T>
    {
        return a.m_loading == b.m_loading && a.m_reloading == b.m_reloading && a.m_value == b.m_value
            && a.m_error == b.m_error;
    }

private:
    AsyncValue() = default;

    bool m_loading = true;
    bool m_reloading = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace kestrovin
