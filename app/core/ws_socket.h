#pragma once
// The transport of a web-socket link: a QWebSocket that lives on the links'
// I/O thread, driven from the window thread through this handle. Each frame
// is decoded and its JSON parsed on the I/O thread; only the parsed value
// crosses to the window thread, in the order the frames came. Everything
// else of a link (its state, timers, reconnect rules) stays on the window
// thread, which is where this handle lives and where its signals come.
//
// A handle serves one connection: open() once, then close() or delete it.
// Deleting it cuts the connection at once; what the I/O thread still holds
// for it (a frame being read, values on their way) is dropped.
#include "models/json.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QThread;

class WsSocket final : public QObject {
    Q_OBJECT
public:
    // Frames and messages beyond limitBytes are given up unread (the
    // connection ends with 1009); at most limitBytes of frames already read
    // may wait for the window thread, later ones are dropped with a log line.
    explicit WsSocket(qint64 limitBytes, QObject* parent = nullptr);
    ~WsSocket() override;

    void open(const QUrl& url);
    void sendText(const QString& text);
    void ping();
    // Starts the closing handshake; ended() follows once the peer answers.
    void close(int code);
    // Cuts the connection without a handshake; nothing more is told.
    void abort();

    // Between connected() and ended().
    bool isOpen() const { return m_open; }
    // Texts given to sendText() that are not yet written out to the network.
    bool isSending() const;
    // After ended(): the code the peer closed with, as the link reads it
    // (see closeCodeOf in the source).
    int closeCode() const { return m_closeCode; }
    // The close code of a service that restarts.
    static constexpr int kCloseRestart = 1012;

    // The thread every link's socket lives on, started on first use and
    // joined when the application object goes.
    static QThread* ioThread();

signals:
    void connected();
    // An error of the socket; for a socket that was open, ended() follows.
    void failed();
    void ended();
    void pong();
    // A frame, read: its JSON value, or null when it holds no JSON. Also a
    // sign that the peer lives.
    void received(const models::Json& data);

private:
    struct Shared;
    class Transport;

    std::shared_ptr<Shared> m_shared;
    bool m_open = false;
    bool m_cut = false;
    int m_closeCode = 0;
};
