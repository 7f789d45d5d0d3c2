// Shared by the network messaging tests: the cart wall's fixture (engine on the null backend,
// clock driven by the test) plus the network state of a new run (no line bound, no output memory,
// an idle parser), loopback peer sockets and bounded waits for what arrives on them.
#pragma once

#include <deque>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QUdpSocket>

#include "carts/MurFixture.h"
#include "common/Win1252.h"
#include "network/Frm_MainBis.h"
#include "network/LimiteurTraces.h"
#include "network/TrameBalises.h"
#include "settings/Reglages.h"
#include "support/Attente.h"

namespace reseau {

// Handles the window events until the condition holds or 5 seconds have passed.
using ::attendre;

const QHostAddress kPair(QStringLiteral("127.0.0.2"));
const QHostAddress kAutrePair(QStringLiteral("127.0.0.3"));

// A port free on the address now (the system's choice, so parallel test programs do not meet).
inline quint16 portLibre(const QHostAddress& adresse = kPair)
{
    QUdpSocket s;
    s.bind(adresse, 0);
    return s.localPort();
}

// A program on the studio network: a socket bound on its own address, what it received.
class Pair {
public:
    explicit Pair(const QHostAddress& adresse = kPair) { EXPECT_TRUE(socket_.bind(adresse, 0)); }
    quint16 port() const { return socket_.localPort(); }
    QHostAddress adresse() const { return socket_.localAddress(); }

    void envoyer(const QByteArray& octets, quint16 port, const QHostAddress& cible = kPair)
    {
        EXPECT_EQ(socket_.writeDatagram(octets, cible, port), octets.size());
    }
    void envoyer(const QString& texte, quint16 port, const QHostAddress& cible = kPair)
    {
        envoyer(Win1252::encode(texte), port, cible);
    }

    // The datagrams received so far (as Windows-1252 text), after the events were handled.
    QStringList recus()
    {
        lire();
        return recus_;
    }
    // Waits for at least n datagrams in all.
    bool attendreRecus(int n)
    {
        return attendre([&] { return recus().size() >= n; });
    }
    QByteArray dernierOctets() const { return derniersOctets_; }

private:
    void lire()
    {
        while (socket_.hasPendingDatagrams()) {
            QByteArray d(static_cast<qsizetype>(socket_.pendingDatagramSize()), '\0');
            socket_.readDatagram(d.data(), d.size());
            derniersOctets_ = d;
            recus_ << Win1252::decode(d);
        }
    }
    QUdpSocket socket_;
    QStringList recus_;
    QByteArray derniersOctets_;
};

}  // namespace reseau

class ReseauTest : public MurTest {
protected:
    void SetUp() override
    {
        MurTest::SetUp();
        reinitialiser();
    }
    void TearDown() override
    {
        reinitialiser();
        MurTest::TearDown();
    }

    static void reinitialiser()
    {
        FrmSetup* s = FrmSetup::instance();
        Frm_MainBis* bis = Frm_MainBis::instance();
        for (size_t i = 0; i < 4; ++i) {
            bis->SocketWrenchUDPIn[i].Disconnect();
            const bool bloque = s->CheckReseau[i]->blockSignals(true);
            s->CheckReseau[i]->setValue(0);
            s->CheckReseau[i]->blockSignals(bloque);
            Reglages::AEcrire().udp.entrees[i].actif = 0;
            s->TexteUDPIPSource[i]->setEnabled(true);
            s->TexteUDPIPSource[i]->setReadOnly(false);
            s->TexteUDPPortSource[i]->setEnabled(true);
            s->TexteUDPPortSource[i]->setReadOnly(false);
            s->TexteUDPAutorises[i]->clear();
            s->TexteUDPDonneeRecues[i]->clear();
        }
        for (StateLabel* label : s->LabelDataArrivalUDP)
            label->setCaption(QString());
        bis->ReinitialiserEnvois();
        LimiteurTraces::Reinitialiser();
        TrameBalises::Etat() = TrameBalises::EtatReceptionUDP();
        s->CheckUseCorvaneP8R8->setValue(0);
        s->TexteUDPAdresseP8R8->clear();
        for (size_t i = 0; i < 2; ++i) {
            s->TexteCorvaneONAIRAdresse[i]->clear();
            s->TexteCorvaneONAIRPort[i]->setText(QStringLiteral("96"));
        }
    }

    // Binds input line i on the address and port through its box, as the operator does.
    static void ecouter(int i, const QString& adresse, quint16 port)
    {
        FrmSetup* s = FrmSetup::instance();
        s->TexteUDPIPSource[static_cast<size_t>(i)]->setText(adresse);
        s->TexteUDPPortSource[static_cast<size_t>(i)]->setText(QString::number(port));
        s->CheckReseau[static_cast<size_t>(i)]->setValue(1);
    }

    // Output line i active towards the address and port.
    static void sortie(int i, const QString& adresse, const QString& port, int actif = 1)
    {
        FrmSetup* s = FrmSetup::instance();
        s->TexteUDPIPCible[static_cast<size_t>(i)]->setText(adresse);
        s->TexteUDPPortCible[static_cast<size_t>(i)]->setText(port);
        s->CheckReseauOut[static_cast<size_t>(i)]->setValue(actif);
    }

    // A message handed to the parser as input line i does (the Test button is line 0 without
    // emptying first).
    static void recevoir(const QString& texte, int i = 0)
    {
        FrmSetup::instance();
        TrameBalises::Remettre(i, QString());
        TrameBalises::Remettre(i, texte);
    }
};
