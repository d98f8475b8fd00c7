#pragma once

#include "engine/platform/SystemAppearance.h"

namespace kestrovin {

// The macOS appearance (Aqua or Dark Aqua) of the application, followed through the
// system's theme-change notification.
class SystemAppearanceMac : public SystemAppearance {
    Q_OBJECT
public:
    explicit SystemAppearanceMac(QObject* parent = nullptr);
    ~SystemAppearanceMac() override;

    bool isDark() const override { return m_dark; }

private:
    void reread();

    bool m_dark = false;
    void* m_observer = nullptr;
};

} // namespace kestrovin
