/*
 * Works through a job in timed slices on the event loop, each Step scheduling the next until Stop
 * ends it.
 */
#include "session/SlicedTask.h"

#include <QTimer>

#include <exception>

void TSlicedTask::Start(QElapsedTimer begun) {
    if (!begun.isValid())
        begun.start();
    Clock = begun;
    Step(begun);
}

void TSlicedTask::Cancel() {
    if (!Ended)
        Stop(TEnd::Cancelled, {});
}

void TSlicedTask::Step(const QElapsedTimer& slice) {
    if (Ended)
        return;
    try {
        bool more = true;
        do
            more = StepOnce();
        while (more && slice.elapsed() < SliceMs);
        if (!more) {
            Stop(Complete(), {});
            return;
        }
    } catch (const std::exception& e) {
        Stop(TEnd::Failed, QString::fromStdString(e.what()));
        return;
    }
    if (Clock.elapsed() >= ShowAfterMs)
        emit Progress(DoneCount(), TotalCount());
    // With this as context, the pending turn is dropped if the task is destroyed; after a Cancel
    // it runs and returns at once.
    QTimer::singleShot(0, this, [this] {
        QElapsedTimer next;
        next.start();
        Step(next);
    });
}

void TSlicedTask::Stop(TEnd end, const QString& failure) {
    // Set first, so that a Cancel from a Finished handler does nothing.
    Ended = true;
    Stopping(end);
    emit Finished(end, failure);
}
