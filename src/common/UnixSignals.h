// SIGTERM and SIGINT ask the program to quit in order (the bank is saved). A signal handler may do
// almost nothing safely, so it only writes a byte into a socket pair; the Qt event loop reads it
// and emits quitRequested on the UI thread, where the orderly shutdown runs.
#pragma once

#include <QObject>

class QSocketNotifier;

class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for SIGTERM and SIGINT; one watcher per process.
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // True from a signal's arrival until the event loop has read it: a wait of the start-up that
    // handles no event asks it to cut itself short, so that the quit is taken at once.
    static bool signalPending();

signals:
    void quitRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};
