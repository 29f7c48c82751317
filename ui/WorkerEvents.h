#pragma once

#include "HashResults.h"
#include "SumoraThread.h"

#include <QEvent>

class QObject;

// A worker notification on its way to a window, as a Qt event of type WM_WORKER.
class TWorkerQtEvent : public QEvent {
public:
    static constexpr QEvent::Type Type = QEvent::Type(WM_WORKER);
    explicit TWorkerQtEvent(TWorkerEvent event);
    ~TWorkerQtEvent() override;
    // The notification, for the handler that receives the event on the window's thread.
    TWorkerEvent& Event();

private:
    TWorkerEvent Payload;
};

// Posts every notification to a window's event queue and returns at once; Qt keeps the order.
class TWindowReceiver : public TWorkerReceiver {
public:
    explicit TWindowReceiver(QObject* window) : Window(window) {}
    void Post(TWorkerEvent event) noexcept override;

private:
    QObject* Window;
};
