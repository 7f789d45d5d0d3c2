/*
 * Holds the installed driver and two implementations of it: a simulated one that keeps its words
 * in maps, and a libgpiod one that serves a single chip as board 0. In the latter, DriverInit
 * opens the chip and requests its lines in bulk, GetCardInfo, ReadDI and WriteDO refuse to work
 * before that, and fermer undoes it. Bit positions come from the order of the configured offset
 * lists, not from the line numbers themselves.
 */
#include "platform/gpio/CarteGpio.h"

#include <cerrno>
#include <cstring>

#include <QFileInfo>
#include <QStringList>

#include <gpiod.h>

namespace gpio {

namespace {

// Built at the first call, so it can be used whatever the order in which other static objects are
// initialised.
std::unique_ptr<Pilote>& installe()
{
    static std::unique_ptr<Pilote> pilote;
    return pilote;
}

// Reads errno, so it has to be called before anything else can overwrite it.
QString raison()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

// The previous driver is destroyed here, so a pointer got earlier from PiloteInstalle() dangles;
// installing null leaves none.
void InstallerPilote(std::unique_ptr<Pilote> pilote)
{
    installe() = std::move(pilote);
}

Pilote* PiloteInstalle()
{
    return installe().get();
}

// ---- CarteSimulee ----

int16_t CarteSimulee::DriverInit()
{
    erreur_.clear();
    if (!echecOuverture.isEmpty()) {
        erreur_ = echecOuverture;
        return 0;
    }
    ouvert = true;
    return static_cast<int16_t>(cartes.size());
}

bool CarteSimulee::GetCardInfo(int16_t carte, InfosCarte& infos, QString& modele)
{
    if (!ouvert || carte < 0 || static_cast<size_t>(carte) >= cartes.size())
        return false;
    infos = cartes[static_cast<size_t>(carte)].infos;
    modele = cartes[static_cast<size_t>(carte)].modele.left(20);
    return true;
}

void CarteSimulee::SetDIOModes32(int16_t carte, uint32_t masque)
{
    modes[carte] = masque;
}

uint32_t CarteSimulee::ReadDI(int16_t carte, int16_t port)
{
    ++lectures;
    // Looked up with find, as operator[] would add an entry to the map the caller set.
    const auto it = entrees.find({carte, port});
    return it == entrees.end() ? 0 : it->second;
}

bool CarteSimulee::WriteDO(int16_t carte, int16_t port, uint32_t valeur)
{
    ++ecritures;
    sorties[{carte, port}] = valeur;
    return true;
}

// ---- CarteGpiod ----

struct CarteGpiod::Lignes {
    gpiod_line_bulk entree{};
    gpiod_line_bulk sortie{};
    // Set only once a non-empty request has succeeded: they tell fermer() what to release, and
    // ReadDI and WriteDO whether there are lines to use.
    bool entreeDemandee = false;
    bool sortieDemandee = false;
};

CarteGpiod::CarteGpiod(QString chip, std::vector<unsigned> lignesEntree, std::vector<unsigned> lignesSortie)
    : chemin_(chip.contains(u'/') ? chip : QStringLiteral("/dev/") + chip),
      lignesEntree_(std::move(lignesEntree)),
      lignesSortie_(std::move(lignesSortie))
{
}

CarteGpiod::~CarteGpiod()
{
    fermer();
}

// Copes with a half-finished opening and with repeated calls. Lines are released before the chip
// is closed, since closing it frees the line handles.
void CarteGpiod::fermer()
{
    if (lignes_) {
        if (lignes_->entreeDemandee)
            gpiod_line_release_bulk(&lignes_->entree);
        if (lignes_->sortieDemandee)
            gpiod_line_release_bulk(&lignes_->sortie);
        lignes_.reset();
    }
    if (chip_) {
        gpiod_chip_close(chip_);
        chip_ = nullptr;
    }
}

bool CarteGpiod::Existe() const
{
    return QFileInfo::exists(chemin_);
}

QString CarteGpiod::Version() const
{
    return QString::fromLatin1(gpiod_version_string());
}

int16_t CarteGpiod::DriverInit()
{
    erreur_.clear();
    // Already open: the lines are held by this object, and requesting them again would fail as
    // busy.
    if (chip_)
        return 1;
    const QByteArray chemin = chemin_.toLocal8Bit();
    chip_ = gpiod_chip_open(chemin.constData());
    if (!chip_) {
        erreur_ = raison();
        return 0;
    }
    lignes_ = std::make_unique<Lignes>();
    const auto demander = [&](std::vector<unsigned>& offsets, gpiod_line_bulk& bulk, bool sortie) {
        // A board may lack inputs or outputs: an empty list succeeds without a request.
        if (offsets.empty())
            return true;
        gpiod_line_bulk_init(&bulk);
        if (gpiod_chip_get_lines(chip_, offsets.data(), static_cast<unsigned>(offsets.size()), &bulk) != 0)
            return false;
        if (!sortie)
            return gpiod_line_request_bulk_input(&bulk, "KX7_Trelvin") == 0;
        // Output lines are driven to 0 as soon as they are requested.
        const std::vector<int> zeros(offsets.size(), 0);
        return gpiod_line_request_bulk_output(&bulk, "KX7_Trelvin", zeros.data()) == 0;
    };
    if (!demander(lignesEntree_, lignes_->entree, false)) {
        // The reason is taken before fermer(), whose calls may change errno.
        erreur_ = QStringLiteral("input lines: ") + raison();
        fermer();
        return 0;
    }
    // Set before the outputs are tried, so that their failure still releases the inputs.
    lignes_->entreeDemandee = !lignesEntree_.empty();
    if (!demander(lignesSortie_, lignes_->sortie, true)) {
        erreur_ = QStringLiteral("output lines: ") + raison();
        fermer();
        return 0;
    }
    lignes_->sortieDemandee = !lignesSortie_.empty();
    return 1;
}

bool CarteGpiod::GetCardInfo(int16_t carte, InfosCarte& infos, QString& modele)
{
    if (!chip_ || carte != 0)
        return false;
    infos = InfosCarte{};
    // 8 input lines give one port, 9 give two.
    infos.nbPortsEntree = lignesEntree_.empty() ? 0 : (lignesEntree_.size() > 8 ? 2 : 1);
    infos.nbPortsSortie = lignesSortie_.empty() ? 0 : 1;
    infos.largeurPortBidir = static_cast<int16_t>(lignesSortie_.size());
    modele = QStringLiteral("GPIO ") + QString::fromLatin1(gpiod_chip_name(chip_));
    modele = modele.left(20);
    return true;
}

uint32_t CarteGpiod::ReadDI(int16_t carte, int16_t port)
{
    erreur_.clear();
    if (!lignes_ || !lignes_->entreeDemandee || carte != 0 || port < 0 || port > 1)
        return 0;
    // Sized for the largest bulk, because libgpiod fills one value per requested line, whichever
    // port is asked for.
    std::array<int, GPIOD_LINE_BULK_MAX_LINES> valeurs{};
    if (gpiod_line_get_value_bulk(&lignes_->entree, valeurs.data()) != 0) {
        erreur_ = raison();
        return 0;
    }
    uint32_t mot = 0;
    const size_t debut = static_cast<size_t>(port) * 8;
    for (size_t b = 0; b < 8 && debut + b < lignesEntree_.size(); ++b)
        if (valeurs[debut + b] != 0)
            mot |= 1U << b;
    return mot;
}

bool CarteGpiod::WriteDO(int16_t carte, int16_t port, uint32_t valeur)
{
    erreur_.clear();
    if (!lignes_ || !lignes_->sortieDemandee || carte != 0 || port != 0)
        return false;
    std::array<int, GPIOD_LINE_BULK_MAX_LINES> valeurs{};
    // Bit k goes to the k-th configured line: 5 on three lines sets 1, 0, 1. Higher bits are
    // ignored, and all lines are set by one call.
    for (size_t k = 0; k < lignesSortie_.size(); ++k)
        valeurs[k] = (valeur >> k) & 1U ? 1 : 0;
    if (gpiod_line_set_value_bulk(&lignes_->sortie, valeurs.data()) != 0) {
        erreur_ = raison();
        return false;
    }
    return true;
}

std::vector<unsigned> CarteGpiod::LireLignes(const QString& texte, const std::vector<unsigned>& defaut)
{
    std::vector<unsigned> lignes;
    for (const QString& morceau : texte.split(u',', Qt::SkipEmptyParts)) {
        const QStringList bornes = morceau.trimmed().split(u'-');
        bool ok1 = false;
        bool ok2 = true;
        const unsigned de = bornes.value(0).trimmed().toUInt(&ok1);
        // A lone number is a range of one; "3-" has an empty second bound, which fails to convert
        // and gives the default.
        const unsigned a = bornes.size() == 2 ? bornes[1].trimmed().toUInt(&ok2) : de;
        // a < de is tested first, so the unsigned subtraction cannot wrap; the span is limited
        // before the loop adds anything.
        if (!ok1 || !ok2 || bornes.size() > 2 || a < de || a - de >= 16)
            return defaut;
        for (unsigned l = de; l <= a; ++l)
            lignes.push_back(l);
        // The total counts across pieces: "0-9,10-19" passes each range test but reaches 20 lines
        // and gives the default.
        if (lignes.size() > 16)
            return defaut;
    }
    return lignes.empty() ? defaut : lignes;
}

}  // namespace gpio
