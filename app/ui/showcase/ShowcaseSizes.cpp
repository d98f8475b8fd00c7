/*
 * Maps each showcase size to its pixel dimensions, to its chip label, and to the order of the
 * chips, largest first.
 */
#include "app/ui/showcase/ShowcaseSizes.h"

namespace kestrovin {

QSize showcasePixelSize(ShowcaseSize size)
{
    switch (size) {
    case ShowcaseSize::uhd:
        return {3840, 2160};
    case ShowcaseSize::qhd:
        return {2560, 1440};
    case ShowcaseSize::fhd:
        // Both fhd and any value outside the enum fall through to 1920×1080.
        break;
    }
    return {1920, 1080};
}

QString showcaseSizeLabel(ShowcaseSize size)
{
    const QSize pixels = showcasePixelSize(size);
    const QString name = size == ShowcaseSize::uhd ? QStringLiteral("UHD")
                         : size == ShowcaseSize::qhd ? QStringLiteral("QHD")
                                                     : QStringLiteral("FHD");
    return QStringLiteral("%1 %2\u00D7%3").arg(name).arg(pixels.width()).arg(pixels.height());
}

const std::vector<ShowcaseSize>& showcaseSizes()
{
    // Built once, on the first call.
    static const std::vector<ShowcaseSize> sizes{ShowcaseSize::uhd, ShowcaseSize::qhd, ShowcaseSize::fhd};
    return sizes;
}

} // namespace kestrovin
