#pragma once

#include "export/VerificationWriter.h"
#include "session/SlicedTask.h"

#include <memory>
#include <string>

class THashFileList;

// Saves the log as a checksum list a slice of entries per event-loop turn, so a log of a
// million files neither holds up the window nor is built as one text: the entries go through
// the writer's buffer into a new file that replaces the target only when complete (see
// TVerificationFileSave); one that does not end Done leaves the target as it was. It writes
// the entries the log held when it began; the log must keep them until Finished (the main
// window refuses Clear Log meanwhile, and cancels the save when the log is emptied anyway:
// a log emptied under it ends Cancelled).
class TLogSave : public TSlicedTask {
    Q_OBJECT
public:
    // Opens the new file: throws what TVerificationFileSave throws. writer's OnNextFile is
    // replaced by the walk over log.
    TLogSave(TVerificationWriter writer, const std::string& path, const THashFileList& log,
             QObject* parent = nullptr);
    // Unfinished, the new file goes and the target stays as it was; Finished is not sent.
    ~TLogSave() override;

    std::int64_t Written() const;

protected:
    bool StepOnce() override;
    TEnd Complete() override;
    void Stopping(TEnd end) override;
    std::int64_t DoneCount() const override { return Written(); }
    std::int64_t TotalCount() const override { return End; }

private:
    const THashFileList& Log;
    std::unique_ptr<TVerificationFileSave> Save;
    int Cursor = 0;
    int End = 0;
    std::int64_t WrittenAtEnd = 0;
};
