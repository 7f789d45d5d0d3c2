// A RAMI console for the tests: a TCP server on a loopback address that takes the program's link,
// records every byte the program sends and sends key frames; plus a bounded wait on conditions.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include "support/Attente.h"

// Handles events until the condition holds or ms milliseconds (stretched by borne()) have passed;
// the condition's value.
inline bool attendreQue(const std::function<bool()>& condition, int ms = 5000)
{
    const QDeadlineTimer limite(borne(ms));
    while (!condition()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

// Handles events for ms milliseconds (to show that something does not happen).
inline void laisserPasser(int ms)
{
    attendreQue([] { return false; }, ms);
}

// Bytes from a text of hexadecimal pairs ("82 35 21").
inline QByteArray octets(const char* texte)
{
    return QByteArray::fromHex(QByteArray(texte).replace(' ', ""));
}

class ConsoleFactice {
public:
    explicit ConsoleFactice(const QHostAddress& adresse = QHostAddress(QStringLiteral("127.0.0.2")),
                            quint16 port = 0)
    {
        serveur_.listen(adresse, port);
        QObject::connect(&serveur_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = serveur_.nextPendingConnection()) {
                client_ = s;
                ++connexions;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { recu += s->readAll(); });
            }
        });
    }

    quint16 port() const { return serveur_.serverPort(); }
    bool ecoute() const { return serveur_.isListening(); }

    bool attendreConnexion(int n = 1)
    {
        return attendreQue([&] { return connexions >= n; });
    }
    // Waits until the program has sent at least n bytes since the last clearing.
    bool attendreOctets(qsizetype n)
    {
        return attendreQue([&] { return recu.size() >= n; });
    }

    void envoyer(const QByteArray& donnees)
    {
        if (client_) {
            client_->write(donnees);
            client_->flush();
        }
    }
    // The console closes its side of the link.
    void fermer()
    {
        if (client_)
            client_->disconnectFromHost();
    }

    // True once the program's side of the link has gone (and what it sent before was read).
    bool deconnectee() const { return !client_ || client_->state() == QAbstractSocket::UnconnectedState; }

    QByteArray recu;
    int connexions = 0;

private:
    QTcpServer serveur_;
    QPointer<QTcpSocket> client_;
};

// A UDP port that is free on the address now.
inline quint16 portUdpLibre(const QHostAddress& adresse)
{
    QUdpSocket s;
    s.bind(adresse, 0);
    return s.localPort();
}
