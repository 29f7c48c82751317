// Fuzz target for the catalogue readers: any bytes as a PO file.
#include "i18n/Languages.h"
#include "i18n/PoFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    TPoFile po;
    po.LoadFromText(text);
    // Every kept entry must be found again by each of its identifiers and by its msgid, and
    // none of them translates to nothing.
    for (const TPoEntry& e : po.Entries()) {
        if (e.MsgStr.empty() || e.MsgId.empty())
            __builtin_trap();
        if (!po.Find({}, e.MsgId))
            __builtin_trap();
        for (const std::string& id : e.Identifiers)
            if (!po.Find(id, {}))
                __builtin_trap();
    }
    (void)po.Translate("fmain.sstatusfinished", "Finished");

    std::vector<std::string> items;
    const bool found = ReadHeaderText(text, items);
    // The file reader takes the same lines in pieces: it must find the same header.
    {
        char path[] = "/tmp/sumora-fuzz-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd >= 0) {
            const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            ::close(fd);
            std::vector<std::string> fromFile;
            if (written && (ReadHeader(path, fromFile) != found || fromFile != items))
                __builtin_trap();
            ::unlink(path);
        }
    }
    if (found) {
        TLanguageHeader header;
        ParseHeaderItems(items, header);
        TLanguageInfo info;
        info.Code = "xx";
        info.Header = header;
        (void)LanguageCaption(info);
        (void)FoldUtf8(header.LanguageName);
    }
    return 0;
}
