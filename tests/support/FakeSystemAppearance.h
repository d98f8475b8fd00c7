#pragma once

#include "engine/platform/SystemAppearance.h"

namespace kestrovin::test {

// The system appearance a test sets by hand.
class FakeSystemAppearance : public SystemAppearance {
public:
    explicit FakeSystemAppearance(bool dark = false)
        : m_dark(dark)
    {
    }

    bool isDark() const override { return m_dark; }
    void setDark(bool dark)
    {
        if (dark == m_dark)
            return;
        m_dark = dark;
        emit changed();
    }

private:
    bool m_dark;
};

} // namespace kestrovin::test
