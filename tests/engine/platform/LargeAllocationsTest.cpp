/*
 * Checks, under glibc, that once returnLargeAllocationsToTheSystem has been called, a full-HD
 * picture allocated and freed on a thread-pool thread is mapped from the system on its own and
 * handed back when freed. This must hold in each of three rounds. mallinfo2's hblkhd is read
 * before, during and after each picture. The test is skipped off glibc and under the address
 * sanitizer.
 */
#include "engine/platform/LargeAllocations.h"

#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace kestrovin;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// True under GCC's sanitizer macro or Clang's address_sanitizer feature; false otherwise.
constexpr bool allocatorReplaced = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool allocatorReplaced = true;
#else
constexpr bool allocatorReplaced = false;
#endif
#else
constexpr bool allocatorReplaced = false;
#endif

#if defined(__GLIBC__)
// Bytes in blocks mapped from the system on their own, across every thread's heap.
std::size_t mappedOnTheirOwn()
{
    return mallinfo2().hblkhd;
}
#endif

} // namespace

TEST(LargeAllocations, APicturePaintedInAPooledThreadGoesBackToTheSystemEveryTime)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the allocator gives large blocks back by itself";
#else
    if (allocatorReplaced)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in its quarantine";
    // Called once, before any picture is made.
    returnLargeAllocationsToTheSystem();
    // The first picture freed is what made the allocator keep the ones after it.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::size_t before = mappedOnTheirOwn();
        std::size_t whilePainted = 0;
        qsizetype pictureBytes = 0;
        QtConcurrent::run([&] {
            // 1920 × 1080 pixels at 4 bytes each is 8,294,400 bytes, which pictureBytes records.
            QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::darkCyan);
            pictureBytes = picture.sizeInBytes();
            whilePainted = mappedOnTheirOwn();
        }).waitForFinished();
        // The mapped total must grow by at least the picture's size while it is alive, and return
        // exactly to its earlier value once it is freed.
        EXPECT_GE(whilePainted, before + std::size_t(pictureBytes)) << "the picture was carved from a thread's heap";
        EXPECT_EQ(mappedOnTheirOwn(), before) << "the freed picture was kept";
    }
#endif
}
