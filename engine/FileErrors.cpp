/*
 * Turns exceptions into "[class] message" texts and takes the message back out of them.
 */
#include "engine/FileErrors.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

std::string ErrorClassName(const std::exception& e) {
    if (auto own = dynamic_cast<const EError*>(&e))
        return own->ClassName();
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // Demangling can fail; the raw name is then reported, so there is still a class name.
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

std::string ExceptionText(const std::exception& e) {
    return "[" + ErrorClassName(e) + "] " + e.what();
}

std::string ExceptionMessage(const std::string& exceptionText) {
    if (exceptionText.starts_with('[')) {
        // The first "] " ends the class name: "[EReadError] a] b" gives "a] b".
        const std::size_t close = exceptionText.find("] ");
        if (close != std::string::npos)
            return exceptionText.substr(close + 2);
    }
    return exceptionText;
}
