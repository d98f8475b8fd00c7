#pragma once

#include "engine/platform/SystemAppearance.h"

#include <QByteArray>

#include <optional>

namespace kestrovin {

// Linux has no single appearance setting: the desktop's choice reaches Qt as the
// application palette, so a dark window colour means a dark appearance. It is read at
// start and again on every application palette change; while the program's own palette
// is in place (ProgramPalette), the desktop's is the one that palette replaced.
// KESTROVIN_APPEARANCE=light or dark overrides it for the whole run.
class SystemAppearanceLinux : public SystemAppearance {
    Q_OBJECT
public:
    explicit SystemAppearanceLinux(QObject* parent = nullptr);
    // `overrideValue` stands for the environment variable's value.
    SystemAppearanceLinux(const QByteArray& overrideValue, QObject* parent = nullptr);

    bool isDark() const override { return m_dark; }

    static constexpr auto overrideVariable = "KESTROVIN_APPEARANCE";
    // True for "dark", false for "light", none for anything else.
    static std::optional<bool> parseOverride(const QByteArray& value);
    // Whether the desktop palette's window colour is dark.
    static bool applicationPaletteIsDark();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reread();

    std::optional<bool> m_override;
    bool m_dark = false;
};

} // namespace kestrovin
