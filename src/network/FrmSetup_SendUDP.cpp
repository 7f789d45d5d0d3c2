// The sender of the UDP output lines: the line's tests, the trace of what is sent and the emptied
// data box; the datagram itself is not sent (the program has no output socket here).
#include <QLineEdit>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "settings/FrmSetup.h"

void FrmSetup::SendUDP(int16_t Index, bool bVerbose)
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmSetup:SendUDP"));
    err.Pas(10, [&] {
        if (Index < 0 || Index > 3)
            Lib_Public::Err_Raise(9);
        const auto i = static_cast<size_t>(Index);
        auto message = [&](const QString& texte) {
            if (bVerbose)
                Vb::MsgBox(texte, Vb::vbCritical + Vb::vbOKOnly + Vb::vbMsgBoxSetForeground,
                           Frm_Main::instance()->windowTitle());
        };
        const int16_t actif = CheckReseauOut[i]->Value();
        if (actif == 0) {
            message(QStringLiteral("Ligne non activée."));
            return;
        }
        if (actif != 1)
            return;
        const QString adresse = TexteUDPIPCible[i]->text();
        const QString port = TexteUDPPortCible[i]->text();
        if (adresse.trimmed().isEmpty() || adresse.trimmed() == QStringLiteral("127.0.0.1")) {
            message(QStringLiteral("Adresse cible non paramétrée."));
            return;
        }
        if (port.trimmed().isEmpty()) {
            message(QStringLiteral("Port cible non paramétré."));
            return;
        }
        if (TexteUDPDonneeEnvoyees[i]->text().trimmed().isEmpty())
            return;
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("UDP: Send Data: ") +
                                 TexteUDPDonneeEnvoyees[i]->text().trimmed() + QStringLiteral(" |To: ") +
                                 adresse + QStringLiteral(":") + port +
                                 QStringLiteral(" |SocketUDP: %1").arg(Index));
        TexteUDPDonneeEnvoyees[i]->clear();
    });
}
