// blob_test.cpp -- the helpers both swept scopes share: the 0.01-grid
// random draw that shapes the clouds, freeing a blob, and the cloud
// buffers kept with their slots.
#include "blob.h"

#include "num.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <set>

// Every value lies on the 0.01 grid between the bounds, and over many
// draws both ends come up.
TEST(Blob, RandomBetweenStaysOnTheGridWithinTheBounds) {
    struct Case { const char* name; float a, b; int lo, hi; };   // grid steps of the ends
    const Case cases[] = {
        {"0 to 1",               0.0f,  1.0f,  0,    100},
        {"a cloud of C = 12.5",  12.5f, 62.5f, 1250, 6250},
        {"negative to positive", -0.3f, 0.2f,  -30,  20},
        {"one value",            0.5f,  0.5f,  50,   50},
        {"fractions cut",        0.019f, 0.051f, 1,  5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Num_srand(3);
        std::set<int> seen;
        for (int i = 0; i < 40000; i++) {
            const float v = BMode_randomBetween(c.a, c.b);
            const int step = (int)std::lround(v * 100.0);
            ASSERT_NEAR(v * 100.0, step, 1e-3) << v;
            ASSERT_GE(step, c.lo) << v;
            ASSERT_LE(step, c.hi) << v;
            seen.insert(step);
        }
        EXPECT_EQ(seen.count(c.lo), 1u);
        EXPECT_EQ(seen.count(c.hi), 1u);
    }
}

// Bounds the callers never pass give the lower grid value and take no
// number from the generator, so the sequence of later draws is unchanged.
TEST(Blob, RandomBetweenWithUnusableBoundsDrawsNothing) {
    struct Case { const char* name; float a, b; float expected; };
    const Case cases[] = {
        {"b below a",     2.0f, 1.0f,     2.0f},
        {"b not finite",  1.0f, INFINITY, 1.0f},
        {"b NaN",         1.0f, NAN,      1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Num_srand(11);
        const int first = Num_rand();
        Num_srand(11);
        EXPECT_FLOAT_EQ(BMode_randomBetween(c.a, c.b), c.expected);
        EXPECT_EQ(Num_rand(), first);
    }
}

// A freed blob has no kind, no intensity and no cloud; its buffer stays
// with the slot and serves the next cloud there without a new allocation.
TEST(Blob, ClearFreesTheBlobAndKeepsItsCloudBuffer) {
    PpiEcho blob{};
    blob.kind = 1;
    blob.intensity = 0.7f;
    EchoSplashDot* dots = Blob_reserveCloud(&blob, 100);
    ASSERT_NE(dots, nullptr);
    EXPECT_GE(blob.cloudCapacity, 100);
    blob.cloudLength = 400;
    Blob_clear(&blob);
    EXPECT_EQ(blob.kind, 0);
    EXPECT_EQ(blob.intensity, 0.0f);
    EXPECT_EQ(blob.cloudLength, 0);
    EXPECT_EQ(Blob_reserveCloud(&blob, 60), dots) << "a smaller cloud reuses the buffer";
    EchoSplashDot* grown = Blob_reserveCloud(&blob, kBlobMaxCloudDots);
    ASSERT_NE(grown, nullptr);
    grown[kBlobMaxCloudDots - 1].size = 5;   // the whole capacity is writable
    EXPECT_EQ(blob.cloudCapacity, kBlobMaxCloudDots);
    EXPECT_EQ(Blob_reserveCloud(&blob, 0), nullptr);
    EXPECT_EQ(Blob_reserveCloud(&blob, kBlobMaxCloudDots + 1), nullptr);
    EXPECT_EQ(blob.cloud, grown) << "a refused size leaves the buffer";
    Blob_clear((PpiEcho*)nullptr);
    free(blob.cloud);

    BEcho b{};
    b.kind = 1;
    b.intensity = 1.0f;
    ASSERT_NE(Blob_reserveCloud(&b, 10), nullptr);
    b.cloudLength = 40;
    Blob_clear(&b);
    EXPECT_EQ(b.kind, 0);
    EXPECT_EQ(b.intensity, 0.0f);
    EXPECT_EQ(b.cloudLength, 0);
    EXPECT_NE(b.cloud, nullptr);
    free(b.cloud);
}
