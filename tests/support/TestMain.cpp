// main() for tests without a window.
#include <gtest/gtest.h>

#include "TestLanguage.h"

int main(int argc, char** argv) {
    UseTestLanguage();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
