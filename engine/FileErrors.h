#pragma once

#include "engine/Errors.h"

#include <string>

// The errors of reading and writing files, named the way the worker reports them:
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

// The errors of writing a file: it cannot be created, or a write or its closing fails.
class EFCreateError : public EError {
public:
    using EError::EError;
    const char* ClassName() const noexcept override { return "EFCreateError"; }
};

class EWriteError : public EError {
public:
    using EError::EError;
    const char* ClassName() const noexcept override { return "EWriteError"; }
};

// The class name an error is reported under: ClassName() for the program's own errors, the
// C++ type name for any other.
std::string ErrorClassName(const std::exception& e);

// "[" + class name + "] " + message, the form in which a failure is stored and shown.
std::string ExceptionText(const std::exception& e);
// The message of such a text without the class name, which says nothing to a user; any other
// text as it is.
std::string ExceptionMessage(const std::string& exceptionText);
