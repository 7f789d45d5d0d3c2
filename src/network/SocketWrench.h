// Stand-in for the UDP socket control of the communications window, with the operations the
// options window's input-line box uses. Until the network layer exists nothing is bound: Bind
// answers a failure with a text that says why, so the options window traces it and the loading
// goes on.
#pragma once

#include <cstdint>

#include <QString>

class SocketWrench {
public:
    // -1 while the control holds no socket.
    int32_t hSocket() const { return handle_; }
    int32_t LastError() const { return derniereErreur_; }
    const QString& LastErrorString() const { return texteErreur_; }

    // 0 on success; the handle is -1 afterwards.
    int32_t Disconnect();
    // 0 when the host name was resolved (sAdresse then holds the dotted address).
    int32_t Resolve(const QString& sNom, QString& sAdresse);
    // Binds the socket for UDP (protocol 17) on the address and port: 0 on success.
    int32_t Bind(const QString& sAdresse, int32_t nPort);

private:
    int32_t handle_ = -1;
    int32_t derniereErreur_ = 0;
    QString texteErreur_;
};
