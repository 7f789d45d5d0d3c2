/*
 * Opens, configures, reads and writes one QSerialPort per object and turns its errors into event
 * codes. setPortOpen resolves the port number to a path, refuses a device that another object
 * holds, and records the canonical path both in chemin_ and in a set shared by the objects.
 * erreurPort reads chemin_ to tell a fault of an open line from a failed open, closes the line
 * when it can no longer be used, then emits OnComm. The resolver and the set are process-wide and
 * have no lock, so the objects must live on one thread.
 */
#include "platform/serial/MSComm.h"

#include <QFileInfo>
#include <QSet>

namespace serie {
namespace {

MSComm::Resolveur g_resolveur;

// The devices our own lines hold open (canonical paths).
QSet<QString>& ouverts()
{
    static QSet<QString> s;
    return s;
}

QString canonique(const QString& chemin)
{
    // Links are followed, so two names of one device compare equal. canonicalFilePath is empty for
    // a path that does not exist, and the path then stands as given.
    const QString c = QFileInfo(chemin).canonicalFilePath();
    return c.isEmpty() ? chemin : c;
}

}  // namespace

MSComm::MSComm(QObject* parent) : QObject(parent)
{
    port_serie_.setReadBufferSize(kTamponEntree);
    connect(&port_serie_, &QSerialPort::errorOccurred, this, &MSComm::erreurPort);
}

MSComm::~MSComm()
{
    setPortOpen(false);
}

void MSComm::SetResolveur(Resolveur resolveur)
{
    g_resolveur = std::move(resolveur);
}

QString MSComm::CheminPort(int16_t nPort)
{
    if (g_resolveur) {
        const QString chemin = g_resolveur(nPort);
        if (!chemin.isEmpty())
            return chemin;
    }
    // Port numbers start at 1 and device names at 0: port 1 is /dev/ttyS0. An empty answer from
    // the resolver also ends here.
    return QStringLiteral("/dev/ttyS%1").arg(nPort - 1);
}

int32_t MSComm::setSettings(const QString& sReglages)
{
    // Each refusal names what the port could not take: the trace of this failure must not carry
    // the text of an earlier one.
    const auto refuser = [&](const QString& sRaison) {
        erreur_ = QStringLiteral("Invalid settings \"") + sReglages + QStringLiteral("\": ") + sRaison;
        return kErrParametre;
    };
    const QStringList champs = sReglages.split(u',');
    if (champs.size() != 4)
        return refuser(QStringLiteral("speed,parity,data bits,stop bits expected"));
    bool ok = false;
    const int vitesse = champs[0].trimmed().toInt(&ok);
    if (!ok || vitesse <= 0)
        return refuser(QStringLiteral("speed ") + champs[0].trimmed());
    QSerialPort::Parity parite = QSerialPort::NoParity;
    const QString p = champs[1].trimmed().toUpper();
    if (p == QStringLiteral("E"))
        parite = QSerialPort::EvenParity;
    else if (p == QStringLiteral("O"))
        parite = QSerialPort::OddParity;
    else if (p == QStringLiteral("M"))
        parite = QSerialPort::MarkParity;
    else if (p == QStringLiteral("S"))
        parite = QSerialPort::SpaceParity;
    else if (p != QStringLiteral("N"))
        return refuser(QStringLiteral("parity ") + champs[1].trimmed());
    const QString d = champs[2].trimmed();
    QSerialPort::DataBits donnees = QSerialPort::Data8;
    if (d == QStringLiteral("5"))
        donnees = QSerialPort::Data5;
    else if (d == QStringLiteral("6"))
        donnees = QSerialPort::Data6;
    else if (d == QStringLiteral("7"))
        donnees = QSerialPort::Data7;
    else if (d != QStringLiteral("8"))
        return refuser(d + QStringLiteral(" data bits: a Linux serial port takes 5 to 8"));
    const QString s = champs[3].trimmed();
    QSerialPort::StopBits arret = QSerialPort::OneStop;
    if (s == QStringLiteral("2"))
        arret = QSerialPort::TwoStop;
    else if (s != QStringLiteral("1"))
        return refuser(s + QStringLiteral(" stop bits: a Linux serial port takes 1 or 2"));
    // The port is touched only after the four fields were accepted, so a refused text changes none
    // of its settings.
    port_serie_.setBaudRate(vitesse);
    port_serie_.setParity(parite);
    port_serie_.setDataBits(donnees);
    port_serie_.setStopBits(arret);
    port_serie_.setFlowControl(QSerialPort::NoFlowControl);
    return 0;
}

bool MSComm::PortOpen() const
{
    return port_serie_.isOpen();
}

int32_t MSComm::setPortOpen(bool bOuvrir)
{
    if (!bOuvrir) {
        if (port_serie_.isOpen()) {
            // Errors raised by the close itself are dropped by erreurPort while fini_ is set.
            fini_ = true;
            port_serie_.close();
            fini_ = false;
        }
        // Done even when the port was already closed: a path left in the shared set would bar
        // later opens of the device.
        if (!chemin_.isEmpty())
            ouverts().remove(chemin_);
        chemin_.clear();
        return 0;
    }
    if (port_serie_.isOpen())
        return kErrPortOccupe;
    const QString chemin = CheminPort(port_);
    if (!QFileInfo::exists(chemin)) {
        erreur_ = QStringLiteral("no device ") + chemin;
        return kErrPortInvalide;
    }
    const QString c = canonique(chemin);
    if (ouverts().contains(c)) {
        erreur_ = chemin + QStringLiteral(" already open on another line");
        return kErrPortOccupe;
    }
    port_serie_.setPortName(chemin);
    if (!port_serie_.open(QIODevice::ReadWrite)) {
        // The code and the text are copied before clearError resets them.
        const QSerialPort::SerialPortError e = port_serie_.error();
        erreur_ = chemin + QStringLiteral(": ") + port_serie_.errorString();
        port_serie_.clearError();
        if (e == QSerialPort::DeviceNotFoundError)
            return kErrPortInvalide;
        // A permission error counts as missing rights only when the device is not writable for us;
        // on a writable one it is taken as held by somebody else.
        if (e == QSerialPort::PermissionError && !QFileInfo(chemin).isWritable())
            return kErrPermission;
        return kErrPortOccupe;
    }
    chemin_ = c;
    ouverts().insert(c);
    return 0;
}

QByteArray MSComm::Input()
{
    if (!port_serie_.isOpen())
        return {};
    return port_serie_.readAll();
}

bool MSComm::Output(const QByteArray& octets)
{
    if (!port_serie_.isOpen())
        return false;
    // write queues the bytes: true means that the port took them all, not that they were sent.
    return port_serie_.write(octets) == octets.size();
}

void MSComm::erreurPort(QSerialPort::SerialPortError erreur)
{
    // Failures of the open itself are its result; a close of our own reports nothing.
    if (fini_ || erreur == QSerialPort::NoError ||
        (chemin_.isEmpty() && erreur != QSerialPort::ResourceError))
        return;
    erreur_ = port_serie_.errorString();
    // clearError signals NoError, which comes back to this slot and is dropped by the test above.
    port_serie_.clearError();
    switch (erreur) {
        case QSerialPort::ReadError:
            // A serial device whose reads fail keeps failing (unplugged, hung up): it is closed rather
            // than reported at every notification.
            evenement_ = 1006;
            setPortOpen(false);
            break;
        case QSerialPort::WriteError:
            evenement_ = 1010;
            break;
        case QSerialPort::ResourceError:
            // The device went away: nothing more can be read or written.
            evenement_ = 1011;
            setPortOpen(false);
            break;
        case QSerialPort::TimeoutError:
            evenement_ = 1002;
            break;
        default:
            evenement_ = 1011;
            break;
    }
    emit OnComm();
    // The code lasts only for the emit, so a slot must read CommEvent through a direct connection.
    evenement_ = 0;
}

}  // namespace serie
