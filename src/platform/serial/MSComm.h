// MSComm: one serial port on Qt SerialPort, in the form the serial lines expect of their port
// control: a port number, a settings text ("9600,N,8,1"), an open state set to open and close, the
// waiting input read whole, output written, and an event code raised for what the port reports.
//
// A port number becomes a device path through a resolver the caller gives (the settings of the
// program). Failures are the control's numbers: 8002 no such device, 8005 the device is busy or
// already open on another of our lines (checked first, so root rights and lock files change
// nothing), 380 a settings text the port cannot take (4 data bits, 1.5 stop bits on Linux).
// Everything runs on the thread that owns the object.
#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace serie {

inline constexpr int32_t kErrParametre = 380;
inline constexpr int32_t kErrPortInvalide = 8002;
inline constexpr int32_t kErrPortOccupe = 8005;
inline constexpr int32_t kErrPermission = 8015;

// Input the port keeps for a line that is not read, at most.
inline constexpr qint64 kTamponEntree = 4096;

class MSComm : public QObject {
    Q_OBJECT
public:
    explicit MSComm(QObject* parent = nullptr);
    ~MSComm() override;

    // The device path of port number n (for instance from the settings, "/dev/ttyS<n-1>" by default).
    using Resolveur = std::function<QString(int16_t)>;
    static void SetResolveur(Resolveur resolveur);
    static QString CheminPort(int16_t nPort);

    int16_t CommPort() const { return port_; }
    void setCommPort(int16_t nPort) { port_ = nPort; }

    // 0, or kErrParametre when the text is not speed,parity,data bits,stop bits the port can take.
    int32_t setSettings(const QString& sReglages);

    bool PortOpen() const;
    // Opens (0 or a failure number) or closes (always 0).
    int32_t setPortOpen(bool bOuvrir);
    // The reason of the last failure, for the traces.
    QString DerniereErreur() const { return erreur_; }

    // Everything waiting, removed from the port.
    QByteArray Input();
    // Writes the bytes; false when the port is closed or refuses them.
    bool Output(const QByteArray& octets);
    int32_t OutBufferSize() const { return 512; }

    // The code of the event being notified: 1001.. for errors the port reports while open; 1006
    // (reads fail) and 1011 (the device went away) close the port.
    int32_t CommEvent() const { return evenement_; }

signals:
    void OnComm();

private:
    void erreurPort(QSerialPort::SerialPortError erreur);

    QSerialPort port_serie_;
    int16_t port_ = 1;
    QString chemin_;
    QString erreur_;
    int32_t evenement_ = 0;
    bool fini_ = false;
};

}  // namespace serie
