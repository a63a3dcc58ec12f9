/*
 * Decodes the bytes LaunchDesignPicture returns and checks they form a non-empty picture of 1100
 * by 560.
 */
#include "launch_picture.h"

#include <gtest/gtest.h>

#include "picture.h"

namespace {

TEST(LaunchDesignPicture, CoversTheBrowserArea) {
    const forms::Picture picture = forms::Picture::FromBytes(LaunchDesignPicture());
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width(), 1100);
    EXPECT_EQ(picture.height(), 560);
}

}  // namespace
