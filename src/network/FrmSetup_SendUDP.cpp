// The senders of the UDP output lines: a line's data box by hand or for the engine's cart commands
// (SendUDP), and the keyboard mirror on line 3 (SendUDPInfoClavier). The datagrams leave through
// the communications window's output socket of the same index, at once.
#include <QLineEdit>
#include <QPointer>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "network/Frm_MainBis.h"
#include "network/TrameBalises.h"
#include "settings/FrmSetup.h"

namespace {

bool adresseNonParametree(const QString& sAdresse)
{
    const QString a = sAdresse.trimmed();
    return a.isEmpty() || a == QStringLiteral("127.0.0.1");
}

// A number too large for 32 bits gives 0 instead of an error. Both callers turn away a blank port
// beforehand.
int32_t valeurPort(const QString& sPort)
{
    return Vb::CLng(Vb::Val(sPort)).value_or(0);
}

}  // namespace

// With bVerbose, an inactive line, a missing address or port and an error are shown in a box;
// without it, the first three end silently and an error goes to the log.
void FrmSetup::SendUDP(int16_t Index, bool bVerbose)
{
    const QString tag = QStringLiteral("FrmSetup:SendUDP");
    // Kept outside the try so that the handler can still report which step failed.
    int32_t etape = 0;
    try {
        etape = 10;
        // Error 9 is Visual Basic's "subscript out of range"; it is raised before Index reaches
        // the four-entry control arrays.
        if (Index < 0 || Index > 3)
            Lib_Public::Err_Raise(9);
        const auto i = static_cast<size_t>(Index);
        auto message = [&](const QString& texte) {
            if (bVerbose)
                Vb::MsgBox(texte, Vb::vbCritical + Vb::vbOKOnly + Vb::vbMsgBoxSetForeground,
                           MurCartouches::instance()->Caption());
        };
        const int16_t actif = CheckReseauOut[i]->Value();
        if (actif == 0) {
            message(QStringLiteral("Ligne non activée."));
            return;
        }
        // A check box value other than 0 or 1 sends nothing and says nothing, even with bVerbose.
        if (actif != 1)
            return;
        etape = 20;
        const QString adresse = TexteUDPIPCible[i]->text();
        const QString port = TexteUDPPortCible[i]->text();
        if (adresseNonParametree(adresse)) {
            message(QStringLiteral("Adresse cible non paramétrée."));
            return;
        }
        if (port.trimmed().isEmpty()) {
            message(QStringLiteral("Port cible non paramétré."));
            return;
        }
        const QString donnees = TexteUDPDonneeEnvoyees[i]->text();
        // Blank data is not an error: nothing is sent and no box is shown.
        if (donnees.trimmed().isEmpty())
            return;
        etape = 30;
        // The trace names what was written, once it was; the box is emptied unless something else
        // was put into it meanwhile.
        QPointer<QLineEdit> boite = TexteUDPDonneeEnvoyees[i];
        // Holds copies because it may run after this method has returned. A failed send writes no
        // trace here, but the box is emptied all the same if its text is unchanged.
        auto fin = [boite, donnees, adresse, port, Index](bool bEnvoye) {
            if (bEnvoye)
                Lib_Public::TraceLog(-1, -1, -1,
                                     QStringLiteral("UDP: Send Data: ") +
                                         TrameBalises::TexteLisible(donnees.trimmed()) +
                                         QStringLiteral(" |To: ") + adresse + QStringLiteral(":") + port +
                                         QStringLiteral(" |SocketUDP: %1").arg(Index));
            // The box may have been destroyed by then, which the QPointer shows as null. If "A"
            // was sent and "B" typed since, "B" stays.
            if (boite && boite->text() == donnees)
                boite->clear();
        };
        // The current order's sender goes along with the data; outside an order it is the address
        // that was set before any scope opened.
        Frm_MainBis::instance()->SendDataUDPSocketWrenchOut(Index, adresse, valeurPort(port), donnees, 1, 64,
                                                            fin, TrameBalises::OrigineCourante());
    } catch (const std::exception& e) {
        Lib_Public::GestionErreur err(tag);
        err.Etape(etape);
        err.Enregistrer(e);
        // Built after Enregistrer, since it reads the shared error variables.
        const QString texte = QStringLiteral("Err: %1: ").arg(PbLErrNumber) + PbSErrDescription +
                              QStringLiteral(" |L: %1").arg(PbLErrLine);
        if (bVerbose)
            Vb::MsgBox(texte + QStringLiteral("\n |") + tag, Vb::vbInformation + Vb::vbMsgBoxSetForeground,
                       MurCartouches::instance()->Caption());
        else
            Lib_Public::TraceLogEncadre(-1, -1, -1, texte);
    }
}

void FrmSetup::BtnUDPSend_Click(int Index)
{
    SendUDP(static_cast<int16_t>(Index), true);
}

// Unlike SendUDP, each refusal here is silent. For the keys "100065" the data is
// "<Info:Keyboard><Keys:100065>"; a receiver running clavier reads the first three characters as
// modifiers and "065" as key code 65.
void FrmSetup::SendUDPInfoClavier(const QString& sTouches)
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmSetup:SendUDPInfoClavier"));
    if (CheckReseauOut[3]->Value() != 1)
        return;
    err.Pas(10, [&] {
        TexteUDPDonneeEnvoyees[3]->setText(QStringLiteral("<Info:Keyboard><Keys:") + sTouches +
                                           QStringLiteral(">"));
    });
    err.Pas(20, [&] {
        const QString adresse = TexteUDPIPCible[3]->text();
        const QString port = TexteUDPPortCible[3]->text();
        if (adresseNonParametree(adresse) || port.trimmed().isEmpty())
            return;
        // Read back from the box, then copied into the callback, so the trace names this text even
        // if another key has replaced it since. The box is not emptied afterwards.
        const QString donnees = TexteUDPDonneeEnvoyees[3]->text();
        Frm_MainBis::instance()->SendDataUDPSocketWrenchOut(
            3, adresse, valeurPort(port), donnees, 1, 64, [donnees](bool bEnvoye) {
                if (bEnvoye)
                    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("UDP: Data sent: ") + donnees);
            });
    });
}
