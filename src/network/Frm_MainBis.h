// The hidden communications window: hosts the network, serial and HTTP channels and a few hidden
// tables shared by other windows. It is a plain object, never shown. It holds the trace buffer used
// before the options window is loaded, the UDP sockets of the input and output lines with their
// receive path and senders, and the background pictures of empty carts.
//
// Datagrams leave at once, in order per socket: a host name is looked up without holding the
// user-interface thread, and the datagrams of that socket wait in its queue meanwhile. The bridge
// socket keeps kReposPontMs after each successful write before its next datagram (the bridge
// program relies on that pace): its queue is drained by a timer. Nothing here waits with the
// window events handled, so no other handler runs in the middle of a send.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include "common/CommonDialog.h"
#include "common/Lib_Public.h"
#include "network/Lib_Trelvin.h"
#include "network/SocketWrench.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TelnetClient.h"
#include "search/ListeTrieeLocale.h"
#include "settings/VbControls.h"

// The TELNET connection memory of clients 0..3: connected, and the host (trimmed) and port (decimal
// text) of the connection last asked of each client.
extern std::array<bool, 4> TelnetConnecte;
extern std::array<QString, 4> TelnetHote;
extern std::array<QString, 4> TelnetPort;

class Frm_MainBis : public QObject {
    Q_OBJECT
public:
    static Frm_MainBis* instance();

    // Trace lines of the run written before the options window was loaded (held by the trace
    // routines, which fill it whether or not this object exists yet).
    ListeLignes& ListeLogTemp = Lib_Public::TamponLogTemp();

    // The common file dialog shared by the windows that pick a file (the editor's export saves
    // through it).
    CommonDialog CMDialog;

    // Category export lists (index 0: base 0), filled at start-up from the "CAT_2" records of the
    // music database: the codes whose now-playing export is on and, line for line, their export
    // labels (an empty line when a category has none). Held by the notices' module, which reads them.
    std::array<ListeLignes, 1>& ListeCategorieExportWeb = Lib_Trelvin::ListeCategorieExportWeb();
    std::array<ListeLignes, 1>& ListeCategorieExportLib = Lib_Trelvin::ListeCategorieExportLib();

    // Sockets of the UDP input lines 0..3, bound by the options window's line boxes.
    std::array<SocketWrench, 4> SocketWrenchUDPIn;
    // UDP output sockets: socket i carries output line i and network-command destination i; socket
    // 0 also the now-playing check and the RDS title.
    std::array<SocketWrench, 4> SocketWrenchUDPOut;
    // The sender towards the GPIO bridge program.
    SocketWrench SocketWrenchUDPCorvaneP8R8;

    // Host (after name resolution) and port of the last successful write of each output socket, and
    // of the bridge socket.
    std::array<QString, 4> PvSDerniereAdresseOut;
    std::array<int32_t, 4> PvLDernierPortOut{};
    QString PvSDerniereAdresseP8R8;
    int32_t PvLDernierPortP8R8 = 0;

    // The receive path of input line Index: drains every waiting datagram and hands each one that
    // is not blank, with its sender, to the tag-message parser on hand-over item Index
    // (TrameBalises::Remettre, shown by FrmSetup.LabelDataArrivalUDP(Index)).
    void SocketWrenchUDPIn_OnRead(int Index);
    void SocketWrenchUDPIn_OnError(int Index);

    // Told when a send ends: true when the datagram left (every repetition written).
    using FinEnvoi = std::function<void(bool bEnvoye)>;

    // Sends Data (trimmed, cut after 1024 characters) NbSend times to HostName:Port through output
    // socket Index. A host name is resolved first; "127.0.0.1" and a blank host send nothing. The
    // outcome is traced; PauseMs is kept for the callers' sake, no send waits. When origine is an
    // address, a target that resolves to it is skipped (a cart command is not echoed to the program
    // whose order caused it). fin, when given, is called once the send is done or given up.
    void SendDataUDPSocketWrenchOut(int16_t Index,
                                    const QString& HostName,
                                    int32_t Port,
                                    const QString& Data,
                                    int16_t NbSend,
                                    int32_t PauseMs,
                                    FinEnvoi fin = nullptr,
                                    const QHostAddress& origine = QHostAddress());
    // Sends a message to the GPIO bridge program (address and port of the options window); fin,
    // when given, is called once the datagram left (true) or was given up (false). A message
    // asked within kReposPontMs of the last successful write waits its turn in the queue.
    void SendDataUDPSocketWrenchOutCorvaneP8R8(const QString& Data, FinEnvoi fin = nullptr);
    static constexpr int32_t kReposPontMs = 200;

    // TELNET clients of the network-command destinations 0..3.
    std::array<TelnetClient, 4> Telnet1;

    // Opens TELNET client Index towards HostName:Port when it is closed (or closing), and calls
    // suite once the connection is made, has failed, or AttenteTelnetMs have passed since it was
    // asked, whichever comes first; the caller reads TelnetConnecte(Index) then. Nothing waits
    // meanwhile: every other order is handled as it comes. A call while the client is already
    // connecting joins that attempt's wait; a call with nothing to wait for calls suite at once.
    // An attempt still pending kAbandonTelnetMs after it was asked is aborted, so that the next
    // launch tries again.
    using SuiteTelnet = std::function<void()>;
    void OpenTELNET(int16_t Index, const QString& HostName, int32_t Port, SuiteTelnet suite = nullptr);
    // The wait for a connection (tests shorten it).
    static inline int32_t AttenteTelnetMs = 2500;
    static constexpr int32_t kAbandonTelnetMs = 3000;
    void Telnet1_State(int Index, int nEtat);
    void Telnet1_Receive(int Index);
    void Telnet1_Error(int Index, int nNumero, const QString& sDescription);

    // The HTTP client of the update check, and the state of its request.
    HttpClient clHttp;
    bool RequeteEnAttente = false;
    bool RequeteTerminee = false;
    bool RequeteReussie = false;
    QString RequeteErreur;

    // Asks the update service (settings key "MiseAJour"/"Serveur", "https://host[:port]") for the
    // latest version and tells the user whether the program is up to date. The answer is handled
    // when it comes; a second check while one runs is refused.
    void Web_VerificationDerniereVersion();
    void clHttp_OnReceiveResponse(int nStatut, const QString& sLigneStatut, const QByteArray& corps);
    // The program's identifier at the update service.
    static const QString kIdentifiantMiseAJour;
    // The answer's size and time limits (tests shorten the time).
    static constexpr qint64 kTailleMaxReponse = 64 * 1024;
    static inline int32_t DelaiMiseAJourMs = 60000;

    // The end of the run: every open input and output socket is disconnected, with traces; the
    // connected TELNET clients are aborted and the TELNET memory is emptied.
    void Form_Unload();

    // Forgets the output memories and queues (tests start each case from a new window's state).
    void ReinitialiserEnvois();

    // Background pictures of empty carts, 375 x 157 pixels: picture n (1..6) is element n - 1;
    // 1 grey, 2 yellow, 3 red and 4 blue gradients, as the gradient list of a column orders them.
    // Each is painted at its first use (most runs use one or two of them), then kept.
    static constexpr int kNombreFondsCartouche = 6;
    const QPixmap& ImageFondCartouche(int nIndex);

    // ==== Music search: hidden lists, labels and the drag picture =================================
    // Scratch list kept sorted in the locale's order without regard to case: the search window
    // stages its rows here.
    ListeTrieeLocale ListeTriee;
    // Category caches (filled by the search window's data tree build), by kind 0..8: the codes,
    // their 30-character labels line for line, and the codes of the inactive categories.
    std::array<ListeLignes, 9> ListeCategorie;
    std::array<ListeLignes, 9> ListeCategorieData;
    ListeLignes ListeCategorieInactive;
    // The code of the title handed over from the search window, by base (element BaseCourante).
    std::array<StateLabel, 2> LabelCodeMorceauSelectionne;
    // The 32 x 32 drag picture shown as mouse pointer while a title is handed over.
    const QPixmap& ImageDragAndDrop();
    // ==== End of the music search's block ===========================================================

private:
    Frm_MainBis();

    struct Envoi {
        QString hote;
        int32_t port = 0;
        QString donnees;
        int16_t nbEnvois = 1;
        FinEnvoi fin;
        QHostAddress origine;
        bool nonResolu = false;  // a host name the look-up did not answer
    };
    // Sockets 0..3 are the output sockets, 4 the bridge socket.
    struct Sortie {
        SocketWrench* socket = nullptr;
        QString* derniereAdresse = nullptr;
        int32_t* dernierPort = nullptr;
        QString nom;  // as the traces name the socket
        bool connecte = false;
        bool resolutionEnCours = false;
        std::deque<Envoi> file;
    };
    void brancherTelnet();
    void clHttp_Erreur(HttpClient::Echec echec, const QString& sTexte);
    void envoyerFile(int nSortie);
    void ecrire(int nSortie, Envoi& envoi);
    bool expediteurAutorise(int Index, const QHostAddress& expediteur) const;
    // Traces the datagrams the system dropped on input line Index since it was last looked at.
    void compterPertes(int Index);

    std::array<QPixmap, kNombreFondsCartouche> fonds_;
    QPixmap imageDragAndDrop_;
    std::array<Sortie, 5> sorties_;
    // Runs for kReposPontMs after each successful write to the bridge; its end drains the queue.
    QTimer reposPont_;
    QElapsedTimer depuisEnvoiPont_;
    // The system's drops of each input line: the counter as last read, the drops not yet traced,
    // and when the last line about them was written (0: none lately).
    struct Pertes {
        uint32_t vues = 0;
        uint64_t aDire = 0;
        int64_t dernierBilan = 0;
        bool bilanPrevu = false;
    };
    std::array<Pertes, 4> pertes_{};
    static constexpr int32_t kIntervalleBilanMs = 1000;
    // Counts the connection attempts of each TELNET client, so that the give-up of an old attempt
    // never aborts a newer one.
    std::array<uint32_t, 4> tentativeTelnet_{};
    // The callers waiting for the current attempt of each client, called once at the end of its wait.
    std::array<std::vector<SuiteTelnet>, 4> attenteTelnet_;
    void finAttenteTelnet(size_t i);
};
