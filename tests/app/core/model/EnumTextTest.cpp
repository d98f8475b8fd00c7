/*
 * Checks the text forms of enum values: enumText gives the type name, a dot and the value name,
 * enumValueName gives the value name alone, and enumFromValueName reads that name back. The order
 * in which enumValues lists values is pinned by its first and last entries.
 */
#include "app/core/model/AchievementIconStatus.h"
#include "app/core/model/CaTrustMode.h"
#include "app/core/model/LibraryFilter.h"
#include "app/core/model/LibraryScanStop.h"
#include "app/core/model/PrivateFeatureLevel.h"

#include <gtest/gtest.h>

using namespace kestrovin;

TEST(EnumText, TextFormIsTypeNamePointValueName)
{
    EXPECT_EQ(enumText(CaTrustMode::platformOnly), QStringLiteral("CaTrustMode.platformOnly"));
    EXPECT_EQ(enumText(LibraryScanStop::endpointGone), QStringLiteral("LibraryScanStop.endpointGone"));
    EXPECT_EQ(enumText(PrivateFeatureLevel::partial), QStringLiteral("PrivateFeatureLevel.partial"));
    EXPECT_EQ(enumValueName(LibraryFilter::hideCompleted), QStringLiteral("hideCompleted"));
}

// An unknown spelling such as "All" and the empty string both read back as no value, not as a
// nearest match.
TEST(EnumText, ValueNamesReadBackExactly)
{
    for (const LibraryFilter filter : enumValues<LibraryFilter>())
        EXPECT_EQ(enumFromValueName<LibraryFilter>(enumValueName(filter)), filter);
    EXPECT_EQ(enumFromValueName<LibraryFilter>(u"All"), std::nullopt);
    EXPECT_EQ(enumFromValueName<LibraryFilter>(u""), std::nullopt);
    const auto order = enumValues<AchievementIconStatus>();
    EXPECT_EQ(enumValueName(order.front()), QStringLiteral("resolving"));
    EXPECT_EQ(enumValueName(order.back()), QStringLiteral("network"));
}
