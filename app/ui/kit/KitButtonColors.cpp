/*
 * Maps each button look to its colours and label weight in the given palette; a transparent entry
 * leaves that part unpainted.
 */
#include "app/ui/kit/KitButtonColors.h"

namespace kestrovin {

KitButtonColors kitButtonColors(KitButtonLook look, const AppPalette& p)
{
    const QColor none = Qt::transparent;
    switch (look) {
    case KitButtonLook::primary:
        // Primary is the only look filled at rest, and on hover it turns to a brightened accent.
        return {p.accent, brightenColor(p.accent), p.onAccent, p.onAccent, none, p.onAccent, 400};
    case KitButtonLook::secondary:
        return {none, p.accent, p.accent, p.onAccent, p.accent, p.accent, 400};
    case KitButtonLook::outline:
        return {none, p.surface, p.textPrimary, p.textPrimary, p.border, p.borderStrong, 300};
    case KitButtonLook::ghost:
        return {none, p.surface, p.textPrimary, p.textPrimary, none, p.border, 300};
    case KitButtonLook::destructive:
        return {none, p.danger, p.danger, p.background, p.danger, p.danger, 300};
    }
    return {};
}

} // namespace kestrovin
