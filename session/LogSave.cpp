#include "session/LogSave.h"

#include "engine/HashResults.h"

TLogSave::TLogSave(TVerificationWriter writer, const std::string& path, const THashFileList& log,
                   QObject* parent)
    : TSlicedTask(parent), Log(log), End(log.Count()) {
    writer.OnNextFile = [this](const THashFile*& entry) {
        // A log emptied under the save has nothing more to give.
        if (Cursor >= End || Cursor >= Log.Count())
            return false;
        entry = Log.Items(Cursor++);
        return true;
    };
    Save = std::make_unique<TVerificationFileSave>(writer, path);
}

TLogSave::~TLogSave() = default;

std::int64_t TLogSave::Written() const {
    return Save ? Save->EntriesWritten() : WrittenAtEnd;
}

bool TLogSave::StepOnce() {
    return Save->WriteSome(512);
}

TSlicedTask::TEnd TLogSave::Complete() {
    if (Cursor < End) // the log was emptied meanwhile
        return TEnd::Cancelled;
    Save->Finish();
    return TEnd::Done;
}

void TLogSave::Stopping(TEnd) {
    WrittenAtEnd = Written();
    Save.reset(); // an unfinished file goes before anyone hears of the end
}
