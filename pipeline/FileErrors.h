#pragma once

#include "Errors.h"

#include <string>

// The errors of reading a file from the system, named the way the worker reports them:
// "[EFOpenError] Unable to open file ...".
class EFOpenError : public EError {
public:
    using EError::EError;
    const char* ClassName() const noexcept override { return "EFOpenError"; }
};

class EReadError : public EError {
public:
    using EError::EError;
    const char* ClassName() const noexcept override { return "EReadError"; }
};

// The class name an error is reported under: ClassName() for the program's own errors, the
// C++ type name for any other.
std::string ErrorClassName(const std::exception& e);

// "[" + class name + "] " + message, the form in which a failure is stored and shown.
std::string ExceptionText(const std::exception& e);
