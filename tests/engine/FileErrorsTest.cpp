/*
 * Checks that an exception turns into its class name in brackets followed by its message, for the
 * program's own errors and standard ones alike.
 */
#include "engine/FileErrors.h"

#include <gtest/gtest.h>

#include <system_error>

namespace {

TEST(ExceptionText, NamesTheProgramsOwnErrorsByClassAndOthersByType) {
    EXPECT_EQ(ExceptionText(EFOpenError("Unable to open file")),
              "[EFOpenError] Unable to open file");
    EXPECT_EQ(ExceptionText(EReadError("short")), "[EReadError] short");
    EXPECT_EQ(ExceptionText(ESumoraError("Failed to read file properties")),
              "[ESumoraError] Failed to read file properties");
    EXPECT_EQ(ExceptionText(std::runtime_error("plain")), "[std::runtime_error] plain");
    // Binding to a const reference keeps the temporary alive until the test ends.
    const std::exception& base = std::out_of_range("range");
    EXPECT_EQ(ErrorClassName(base), "std::out_of_range"); // the dynamic type, not the static one
}

} // namespace
