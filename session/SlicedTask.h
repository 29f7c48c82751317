#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>

// A long job done on the event loop's thread, a slice of batches per event-loop turn, so that
// neither a window nor anything else on that thread waits for it and no event loop of its own
// runs meanwhile (Save Log, the log viewer's Copy). A derived class does the batches; this
// class paces them, reports progress once the job has lasted a while, and ends it once.
class TSlicedTask : public QObject {
    Q_OBJECT
public:
    enum class TEnd { Done, Failed, Cancelled };

    using QObject::QObject;

    // How long one turn works (at least one batch), and how long a task runs before it reports
    // its progress; tests make them 0.
    static inline int SliceMs = 80;
    static inline int ShowAfterMs = 500;

    // Works for one slice, then goes on in later turns; Finished ends it, at once when the job
    // is short. begun, when valid, is when the job was asked for: what preparing it took counts
    // against the first slice.
    void Start(QElapsedTimer begun = {});
    void Cancel();
    bool Over() const { return Ended; }

signals:
    // Once a slice, when the task has lasted ShowAfterMs: how many of how many are done.
    void Progress(std::int64_t done, std::int64_t total);
    // Once; failure holds the reason when it failed.
    void Finished(TSlicedTask::TEnd end, const QString& failure);

protected:
    // One batch: false when nothing is left. Throws std::exception when it fails.
    virtual bool StepOnce() = 0;
    // After the last batch, how the task ends; may throw.
    virtual TEnd Complete() { return TEnd::Done; }
    // Just before Finished, however the task ends.
    virtual void Stopping(TEnd) {}
    virtual std::int64_t DoneCount() const = 0;
    virtual std::int64_t TotalCount() const = 0;

private:
    void Step(const QElapsedTimer& slice);
    void Stop(TEnd end, const QString& failure);

    QElapsedTimer Clock;
    bool Ended = false;
};
