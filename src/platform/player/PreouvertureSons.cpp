#include "platform/player/PreouvertureSons.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/player/AudioEngine.h"
#include "platform/player/SoundDecoder.h"

namespace player {

namespace {

struct Demande {
    enum class Etat { EnAttente, EnCours, Prete };
    QString path;
    int rate = 0;
    Etat etat = Etat::EnAttente;
    std::optional<FileStamp> stamp;  // taken before the file was read
    std::unique_ptr<SoundDecoder> decoder;
    // Forgotten while a worker opened it: nobody takes it, the worker closes it at its end.
    bool oubliee = false;
};

// The workers leave as soon as nothing waits for them, and are joined when what was opened ahead
// is forgotten.
struct Preouvertures {
    std::mutex mutex;
    std::condition_variable change;
    std::list<Demande> demandes;  // a list: a worker keeps its element while the lock is released
    std::vector<std::thread> ouvriers;
    int actifs = 0;

    ~Preouvertures() { attendreOuvriers(); }

    void attendreOuvriers()
    {
        std::vector<std::thread> tous;
        {
            std::lock_guard<std::mutex> lock(mutex);
            tous.swap(ouvriers);
        }
        for (std::thread& t : tous)
            t.join();
    }
};

Preouvertures& preouvertures()
{
    static Preouvertures p;
    return p;
}

// One worker for the interface thread's load, the others beside it, and never many: the files
// are read from one disk.
int maximumOuvriers()
{
    const unsigned coeurs = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(coeurs) - 1, 1, 4);
}

void travailler()
{
    Preouvertures& p = preouvertures();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        const auto demande = std::find_if(p.demandes.begin(), p.demandes.end(), [](const Demande& d) {
            return d.etat == Demande::Etat::EnAttente;
        });
        if (demande == p.demandes.end())
            break;
        demande->etat = Demande::Etat::EnCours;
        const QString path = demande->path;
        const int rate = demande->rate;
        lock.unlock();
        const std::optional<FileStamp> stamp = FileStamp::of(path);
        std::unique_ptr<SoundDecoder> decoder;
        if (stamp && SoundDecoder::open(path, decoder) == 0 && decoder->setOutputRate(rate))
            decoder->decodeAhead(kPrefillFrames);
        lock.lock();
        if (demande->oubliee) {
            p.demandes.erase(demande);
            lock.unlock();
            decoder.reset();
            lock.lock();
            continue;
        }
        demande->stamp = stamp;
        demande->decoder = std::move(decoder);
        demande->etat = Demande::Etat::Prete;
        p.change.notify_all();
    }
    --p.actifs;
}

}  // namespace

void preouvrir(const QString& path, int rate)
{
    if (path.isEmpty() || rate <= 0)
        return;
    Preouvertures& p = preouvertures();
    std::lock_guard<std::mutex> lock(p.mutex);
    Demande demande;
    demande.path = path;
    demande.rate = rate;
    p.demandes.push_back(std::move(demande));
    if (p.actifs < maximumOuvriers()) {
        ++p.actifs;
        p.ouvriers.emplace_back(travailler);
    }
}

EtatPreouverture etatPreouverture(const QString& path)
{
    Preouvertures& p = preouvertures();
    std::lock_guard<std::mutex> lock(p.mutex);
    EtatPreouverture etat = EtatPreouverture::Aucune;
    for (const Demande& d : p.demandes) {
        if (d.path != path || d.oubliee)
            continue;
        // One opened is enough for a load (prendrePreouvert takes it first).
        if (d.etat == Demande::Etat::Prete)
            return EtatPreouverture::Prete;
        etat = EtatPreouverture::EnCours;
    }
    return etat;
}

std::unique_ptr<SoundDecoder> prendrePreouvert(const QString& path, const FileStamp& stamp)
{
    Preouvertures& p = preouvertures();
    std::unique_ptr<SoundDecoder> decoder;
    std::unique_lock<std::mutex> lock(p.mutex);
    if (p.demandes.empty())
        return decoder;
    // The opening furthest on first: a file asked for twice may be ready once and under way once.
    auto trouver = [&](Demande::Etat etat) {
        return std::find_if(p.demandes.begin(), p.demandes.end(),
                            [&](const Demande& d) { return d.etat == etat && d.path == path && !d.oubliee; });
    };
    auto demande = trouver(Demande::Etat::Prete);
    if (demande == p.demandes.end())
        demande = trouver(Demande::Etat::EnCours);
    if (demande == p.demandes.end()) {
        // Not started: the caller opens the file as soon as a worker would.
        demande = trouver(Demande::Etat::EnAttente);
        if (demande != p.demandes.end())
            p.demandes.erase(demande);
        return decoder;
    }
    p.change.wait(lock, [&] { return demande->etat == Demande::Etat::Prete; });
    if (demande->stamp && *demande->stamp == stamp)
        decoder = std::move(demande->decoder);
    std::unique_ptr<SoundDecoder> perime = std::move(demande->decoder);
    p.demandes.erase(demande);
    lock.unlock();
    return decoder;
}

void oublierPreouvertures()
{
    Preouvertures& p = preouvertures();
    std::list<Demande> restes;
    bool ouvriersFinis = false;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // An opening under way is left to its worker, which closes it: the caller (the interface
        // thread) never waits for a file.
        for (auto d = p.demandes.begin(); d != p.demandes.end();) {
            const auto suivante = std::next(d);
            if (d->etat == Demande::Etat::EnCours)
                d->oubliee = true;
            else
                restes.splice(restes.end(), p.demandes, d);
            d = suivante;
        }
        ouvriersFinis = p.actifs == 0;
    }
    // Workers that have left are joined; one still opening is joined by a later call.
    if (ouvriersFinis)
        p.attendreOuvriers();
}

}  // namespace player
