#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
class TSlicedTask;

// Shows a sliced task's progress: once the task reports (it has lasted a while), a dialog over
// window counts what is done, and its Cancel cancels the task. Not modal: a modal progress
// dialog runs the event loop inside setValue. With busyCursor, the busy cursor shows while the
// task runs. It belongs to the task and goes with it.
class TSlicedProgress : public QObject {
public:
    using TLabel = std::function<QString(std::int64_t done, std::int64_t total)>;
    TSlicedProgress(TSlicedTask* task, QWidget* window, const QString& objectName,
                    const QString& title, const QString& cancelText, TLabel label,
                    bool busyCursor = false);
    ~TSlicedProgress() override;

    // The dialog, once shown.
    QProgressDialog* Dialog() const { return ProgressDialog; }

private:
    void Show(std::int64_t done, std::int64_t total);
    void End();

    TSlicedTask* Task;
    QWidget* Window;
    QString Name, Title, CancelText;
    TLabel Label;
    QPointer<QProgressDialog> ProgressDialog;
    bool CursorSet = false;
};
