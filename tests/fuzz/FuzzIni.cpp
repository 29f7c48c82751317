// Fuzz target for the settings reader: any bytes as Settings.ini.
#include "config/Config.h"
#include "config/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    TIniFile ini;
    ini.Parse(text);
    (void)ini.ToText();

    TConfig config;
    config.LoadFromText(text);
    const std::string written = config.ToText();

    // What the program writes it must read back to the same settings: a save must never
    // change or lose what was loaded.
    TConfig again;
    again.LoadFromText(written);
    if (again.ToText() != written)
        __builtin_trap();
    return 0;
}
