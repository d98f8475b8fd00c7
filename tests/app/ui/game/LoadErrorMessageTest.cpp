/*
 * Checks loadErrorMessage for each kind of failure: a private Steam profile ends with how to make
 * it public, a connection error asks to check the connection, and anything else gets a generic
 * line.
 */
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/ui/game/LoadErrorMessage.h"
#include "engine/http/HttpFailure.h"

#include <gtest/gtest.h>

using namespace kestrovin;

TEST(LoadErrorMessageTest, ClosedProfileUnreachableSteamAndAnythingElse)
{
    EXPECT_TRUE(loadErrorMessage(std::make_exception_ptr(SteamProfileNotPublic(10)))
                    .endsWith("Set \"My profile\" and \"Game details\" to Public in your Steam privacy settings."));
    EXPECT_EQ(loadErrorMessage(std::make_exception_ptr(HttpFailure(HttpFailureKind::connectionError, HttpRequest(), std::nullopt, "x"))),
              "Couldn't reach Steam. Check your connection and try again.");
    EXPECT_EQ(loadErrorMessage(std::make_exception_ptr(std::runtime_error("x"))), "Something went wrong. Please try again.");
}
