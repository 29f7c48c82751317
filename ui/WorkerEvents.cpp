#include "WorkerEvents.h"

#include <QCoreApplication>

// Qt's event queue is not built with ThreadSanitizer, so the hand-over of a record from the
// worker to the window is declared to it explicitly.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define SUMORA_TSAN_RELEASE(p) __tsan_release(p)
#define SUMORA_TSAN_ACQUIRE(p) __tsan_acquire(p)
#else
#define SUMORA_TSAN_RELEASE(p) ((void)(p))
#define SUMORA_TSAN_ACQUIRE(p) ((void)(p))
#endif

TWorkerQtEvent::TWorkerQtEvent(TWorkerEvent event) : QEvent(Type), Payload(std::move(event)) {}

TWorkerQtEvent::~TWorkerQtEvent() = default;

TWorkerEvent& TWorkerQtEvent::Event() {
    SUMORA_TSAN_ACQUIRE(this);
    if (Payload.File)
        SUMORA_TSAN_ACQUIRE(Payload.File);
    return Payload;
}

void TWindowReceiver::Post(TWorkerEvent event) noexcept {
    if (event.File)
        SUMORA_TSAN_RELEASE(event.File);
    auto* e = new TWorkerQtEvent(std::move(event));
    SUMORA_TSAN_RELEASE(e);
    QCoreApplication::postEvent(Window, e);
}
