// CarteGpio: the digital input and relay output boards, behind the calls the GPIO tab of the
// options window makes: open the driver and count its boards, describe a board (its ports and its
// model name), choose which bidirectional ports are outputs, read an input port, write an output
// port. A port carries up to 32 bits; the board's description says how many ports of each kind it
// has and how wide a bidirectional port is.
//
// Two drivers: CarteSimulee, whose input words the caller sets and whose output words it reads back
// (no hardware), and CarteGpiod, one board on a Linux GPIO character device through libgpiod.
// Everything runs on the thread that owns the driver.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

struct gpiod_chip;

namespace gpio {

// What the program reads of a board's description.
struct InfosCarte {
    int16_t nbPortsEntree = 0;     // input-only ports
    int16_t nbPortsSortie = 0;     // output-only ports
    int16_t nbPortsBidir = 0;      // bidirectional ports
    int16_t largeurPortBidir = 0;  // bits per bidirectional port
};

// Boards described at most; a driver that counts more has the others left out.
inline constexpr int kCartesMax = 32;

class Pilote {
public:
    virtual ~Pilote() = default;
    // What the traces name: a file or device path.
    virtual QString Chemin() const = 0;
    // The driver is there (its device exists), whether or not it opens.
    virtual bool Existe() const = 0;
    virtual QString Version() const { return QString(); }
    // Opens the driver; the number of boards it serves, 0 with Erreur() when it cannot open.
    virtual int16_t DriverInit() = 0;
    // Board n's description and model name; false for a board the driver does not have.
    virtual bool GetCardInfo(int16_t carte, InfosCarte& infos, QString& modele) = 0;
    // Bidirectional port n becomes an output when bit n of masque is set, an input otherwise.
    virtual void SetDIOModes32(int16_t carte, uint32_t masque) = 0;
    // The input bits of a port; 0 when it cannot be read (with Erreur()).
    virtual uint32_t ReadDI(int16_t carte, int16_t port) = 0;
    virtual bool WriteDO(int16_t carte, int16_t port, uint32_t valeur) = 0;
    // Why the last call failed, empty after a call that worked.
    QString Erreur() const { return erreur_; }

protected:
    QString erreur_;
};

// A driver with no hardware: boards as the caller describes them.
class CarteSimulee : public Pilote {
public:
    struct Carte {
        InfosCarte infos;
        QString modele;  // up to 20 characters
    };
    QString Chemin() const override { return chemin_; }
    bool Existe() const override { return existe_; }
    QString Version() const override { return QStringLiteral("1.0.0.0"); }
    int16_t DriverInit() override;
    bool GetCardInfo(int16_t carte, InfosCarte& infos, QString& modele) override;
    void SetDIOModes32(int16_t carte, uint32_t masque) override;
    uint32_t ReadDI(int16_t carte, int16_t port) override;
    bool WriteDO(int16_t carte, int16_t port, uint32_t valeur) override;

    // ---- What the caller sets and reads back ----
    std::vector<Carte> cartes;
    QString chemin_ = QStringLiteral("/dev/simulee");
    bool existe_ = true;
    QString echecOuverture;  // not empty: the driver exists but cannot open, for this reason
    std::map<std::pair<int16_t, int16_t>, uint32_t> entrees;  // (board, port) -> input bits
    std::map<std::pair<int16_t, int16_t>, uint32_t> sorties;  // (board, port) -> last word written
    std::map<int16_t, uint32_t> modes;                        // board -> last mode mask
    int lectures = 0;
    int ecritures = 0;
    bool ouvert = false;
};

// One board on a GPIO character device: input lines and output lines of one chip, both in the
// order given. It shows as a board of two 8-bit input ports (lines 0-7, 8-15) and one output port
// (up to 16 lines), the width of a bidirectional port (16) being the output width the callers use.
class CarteGpiod : public Pilote {
public:
    // chip: a name under /dev ("gpiochip0") or a path.
    CarteGpiod(QString chip, std::vector<unsigned> lignesEntree, std::vector<unsigned> lignesSortie);
    ~CarteGpiod() override;
    CarteGpiod(const CarteGpiod&) = delete;
    CarteGpiod& operator=(const CarteGpiod&) = delete;

    QString Chemin() const override { return chemin_; }
    bool Existe() const override;
    QString Version() const override;
    int16_t DriverInit() override;
    bool GetCardInfo(int16_t carte, InfosCarte& infos, QString& modele) override;
    void SetDIOModes32(int16_t, uint32_t) override {}
    uint32_t ReadDI(int16_t carte, int16_t port) override;
    bool WriteDO(int16_t carte, int16_t port, uint32_t valeur) override;

    // "0-7,12" -> 0..7, 12; at most 16 lines; an unreadable text gives the default.
    static std::vector<unsigned> LireLignes(const QString& texte, const std::vector<unsigned>& defaut);

private:
    void fermer();
    QString chemin_;
    std::vector<unsigned> lignesEntree_;
    std::vector<unsigned> lignesSortie_;
    gpiod_chip* chip_ = nullptr;
    struct Lignes;
    std::unique_ptr<Lignes> lignes_;
};

// The driver the options window uses: the one installed (tests), else a CarteGpiod made by the
// factory from the settings at each initialisation.
void InstallerPilote(std::unique_ptr<Pilote> pilote);
Pilote* PiloteInstalle();

}  // namespace gpio
