// The network commands window: 40 short texts on four tabs of ten slots, each sent by UDP or
// TELNET to up to four destinations when its launch button, its keyboard shortcut or the chain of
// the previous command fires it. The window owns the command table TabCM, read from the settings
// file when it loads and written back when it unloads (at the end of the run: the user's close
// only hides it, so the shortcuts keep working).
//
// Everything runs on the user-interface thread. A launch that waits for a TELNET connection holds
// nothing: it leaves, and goes on with its next destination when the connection, its failure or
// its time-out comes. Meanwhile every other order (a cart, another command, a key) is handled as
// it comes; a launch of the same command is refused, with a trace, until the launch ends (its
// launch button stays down so long).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QString>
#include <QWidget>

class AutoSizeLabel;
class QFrame;
class QTabWidget;
class QToolButton;

// One destination: host name or dotted address, and port, as typed.
struct TypeDestinationCM {
    QString IP;
    QString Port;
};

// One network command.
struct TypeCommandeReseau {
    bool Actif = false;
    QString Lib;
    QString Message;
    // 0 UDP, 1 TELNET, -1 never set; any other value is kept and sends nothing.
    int16_t TypeEnvoi = -1;
    // Windows colour numbers (&H00BBGGRR) of the name at rest and while the command is sent.
    int32_t CouleurOff = 0xFF9E;
    int32_t CouleurOn = 0x49FF;
    // Launch the next command once this one is launched.
    bool Linked = false;
    std::array<TypeDestinationCM, 4> Destinations;
};

// True while the network commands window is loaded.
extern bool PbBFrmCommandesReseauOuverte;
// The 40 commands, slot n on tab n div 10, row n mod 10.
extern std::array<TypeCommandeReseau, 40> TabCM;

class FrmCommandesReseau : public QWidget {
    Q_OBJECT
public:
    // Loads the window (hidden) when it is not loaded.
    static FrmCommandesReseau* instance();
    static bool Charge();
    // The end of the run: the window's query step (which records whether it is shown) and its
    // unload step (position and table saved).
    static void Unload();

    // 0 loads the table from the settings file and shows every slot, 1 writes it, other values
    // do nothing.
    void GestionDesBanquesCM(int16_t Index);
    // Launches command n unless it is already being launched.
    void LaunchCM(int16_t n);
    void SftButtonLaunch_Click(int16_t n);
    void SftButtonNoCartouche_Click(int16_t n);
    void InitAffichageButtonNoCM(int16_t n);
    // Fits the name of slot n to the room before its launch button (font 24 down to 8).
    void LabelCartoucheTitre_Change(int16_t n);

    // The table read from and written to a settings file; the write is one replacement of the
    // file, kept readable by its owner only (command texts may hold device logins).
    static void LireTableCM(const QString& sFichier);
    static bool EcrireTableCM(const QString& sFichier);

    QTabWidget* SftTabsLD = nullptr;
    std::array<QFrame*, 40> PictureCartouche{};
    std::array<QToolButton*, 40> SftButtonNoCartouche{};
    std::array<AutoSizeLabel*, 40> LabelCartoucheTitre{};
    std::array<QToolButton*, 40> SftButtonLaunch{};

    // Room of a name, in twips: the launch button's left minus the label's left.
    static constexpr int32_t kLeftLabel = 600;
    static constexpr int32_t kLeftLaunch = 4860;

    // The slot's display after a change of its record (the name fitted from size 24).
    void AfficherCM(int16_t n);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    FrmCommandesReseau();
    ~FrmCommandesReseau() override;

    // A launch under way: its command as it was at the start and its next destination.
    struct Lancement {
        int16_t n = 0;
        TypeCommandeReseau cm;
        int16_t k = 0;
    };
    void poursuivreLancement(const std::shared_ptr<Lancement>& lancement);
    void finirLancement(int16_t n, const TypeCommandeReseau& cm);
    void refuserLancement(int16_t n);
    // Set from the start of an active command's launch to its end.
    std::array<bool, 40> lancementEnCours_{};

    void Form_Load();
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    void Form_Unload();
    void EjectCM(int16_t n);
};
