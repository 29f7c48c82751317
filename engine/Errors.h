#pragma once

#include <stdexcept>
#include <string>

// Base of the program's own exceptions. The worker reports a failure as
// "[" + ClassName() + "] " + what(), so every class names itself.
class EError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* ClassName() const noexcept { return "Exception"; }
};

// The one exception class of the hashing engine.
class ESumoraError : public EError {
public:
    using EError::EError;
    const char* ClassName() const noexcept override { return "ESumoraError"; }
};
