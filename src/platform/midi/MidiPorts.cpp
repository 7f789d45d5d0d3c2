#include "platform/midi/MidiPorts.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <rtmidi/RtMidi.h>

#include <QCoreApplication>

#include "platform/player/AudioOutput.h"
#include "platform/player/JackClient.h"
#include "platform/player/SpscRing.h"

namespace midi {

namespace {

// The names under which the supported devices show on Linux (their MIDI client names), per
// direction: 0 Out, 1 In.
const QHash<QString, QString> kAliasInternes[2] = {
    {{QStringLiteral("Launchpad Mini"), QStringLiteral("Launchpad Mini")},
     {QStringLiteral("nanoKONTROL2"), QStringLiteral("nanoKONTROL2 1 CTRL")}},
    {{QStringLiteral("Launchpad Mini"), QStringLiteral("Launchpad Mini")},
     {QStringLiteral("nanoKONTROL2"), QStringLiteral("nanoKONTROL2 1 SLIDER/KNOB")}},
};

// RtMidi reports through this callback instead of printing or throwing (after construction).
void ignorerErreur(RtMidiError::Type, const std::string&, void*) {}

// Length of a channel message by its status byte.
int longueurCanal(uint8_t statut)
{
    const uint8_t type = statut & 0xF0;
    return (type == 0xC0 || type == 0xD0) ? 2 : 3;
}

int longueurSysteme(uint8_t statut)
{
    switch (statut) {
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        default:
            return 1;
    }
}

}  // namespace

std::vector<QByteArray> DecouperMessages(const QByteArray& octets)
{
    std::vector<QByteArray> messages;
    uint8_t courant = 0;  // running status (channel messages only)
    qsizetype i = 0;
    const qsizetype n = octets.size();
    while (i < n) {
        const auto b = static_cast<uint8_t>(octets[i]);
        if (b == 0xF0) {
            // The sysex runs to its F7; a status byte other than a real-time one before that ends
            // it unfinished: it is dropped and that byte starts the next message.
            qsizetype fin = i + 1;
            while (fin < n) {
                const auto f = static_cast<uint8_t>(octets[fin]);
                if (f == 0xF7 || (f >= 0x80 && f < 0xF8))
                    break;
                ++fin;
            }
            if (fin >= n)
                break;
            courant = 0;
            if (static_cast<uint8_t>(octets[fin]) == 0xF7) {
                messages.push_back(octets.mid(i, fin - i + 1));
                i = fin + 1;
            } else {
                i = fin;
            }
            continue;
        }
        if (b >= 0xF1) {
            const int l = longueurSysteme(b);
            if (i + l > n)
                break;
            messages.push_back(octets.mid(i, l));
            i += l;
            if (b < 0xF8)
                courant = 0;
            continue;
        }
        if (b >= 0x80) {
            courant = b;
            ++i;
        } else if (courant == 0) {
            ++i;  // a data byte without a status: nothing to send it with
            continue;
        }
        // The data bytes of the message; a real-time byte in between goes out on its own, a new
        // status byte cuts the message short (it is dropped).
        const int longueur = longueurCanal(courant);
        QByteArray message(1, static_cast<char>(courant));
        while (message.size() < longueur && i < n) {
            const auto d = static_cast<uint8_t>(octets[i]);
            if (d >= 0xF8) {
                messages.emplace_back(1, static_cast<char>(d));
                ++i;
                continue;
            }
            if (d >= 0x80)
                break;
            message.append(static_cast<char>(d));
            ++i;
        }
        if (message.size() == longueur)
            messages.push_back(message);
    }
    return messages;
}

bool LecteurMidi::lire(uint8_t octet)
{
    if (octet >= 0xF8) {
        // Real-time bytes stand alone, even inside another message; the clock and active sensing
        // (and the undefined F9, FD) say nothing the program uses.
        if (octet == 0xF8 || octet == 0xF9 || octet == 0xFD || octet == 0xFE)
            return false;
        message_ = MessageCourt{1, {octet, 0, 0}};
        return true;
    }
    if (octet == 0xF0 || octet == 0xF7) {
        // A sysex begins or ends: nothing of it is kept, and no running status survives it.
        sysex_ = octet == 0xF0;
        courant_ = 0;
        attendus_ = 0;
        return false;
    }
    if (octet >= 0x80) {
        // Any other status byte ends a sysex under way and starts its own message.
        sysex_ = false;
        encours_ = MessageCourt{1, {octet, 0, 0}};
        if (octet >= 0xF1) {
            courant_ = 0;
            attendus_ = longueurSysteme(octet) - 1;
        } else {
            courant_ = octet;
            attendus_ = longueurCanal(octet) - 1;
        }
        if (attendus_ > 0)
            return false;
        message_ = encours_;
        return true;
    }
    if (sysex_)
        return false;
    if (attendus_ == 0) {
        if (courant_ == 0)
            return false;  // a data byte without a status
        encours_ = MessageCourt{1, {courant_, 0, 0}};
        attendus_ = longueurCanal(courant_) - 1;
    }
    encours_.octets[encours_.taille++] = octet;
    if (--attendus_ > 0)
        return false;
    // The time-code quarter frame is timing, as the clock.
    if (encours_.octets[0] == 0xF1)
        return false;
    message_ = encours_;
    return true;
}

struct MidiPorts::Port {
    int api = 0;
    std::string nom;
    QString produit;
};

// The lists of one MIDI system. JACK's are read through a client of ours that is never activated:
// an RtMidi client runs a thread at every JACK cycle, and two of them only for the polls cost an
// idle program more than everything else it does. ALSA's through RtMidi, whose listing clients
// run no thread.
//
// Reading JACK's list walks the server's whole port table: the costliest thing an idle second did
// on the interface thread. While the program's JACK client is open, the server tells it of every port
// that comes or goes, and a list stays good until it does.
struct MidiPorts::Sonde {
    int api = 0;
    std::unique_ptr<RtMidiIn> entree;
    std::unique_ptr<RtMidiOut> sortie;
    mutable jack_client_t* jack = nullptr;  // opened again in noms() once the server came back
    std::string nomJack;
    mutable unsigned long reouvertures = 0;  // JackClient::reopenings() when jack was opened
    struct Liste {
        unsigned long generation = 0;  // JackClient::portsGeneration() when read, 0: not kept
        std::vector<std::string> noms;
    };
    mutable std::array<Liste, 2> lues;

    Sonde() = default;
    Sonde(const Sonde&) = delete;
    Sonde& operator=(const Sonde&) = delete;
    ~Sonde()
    {
        // A probe whose server went away is the JACK library's to free (see JackClient.h).
        if (jack && !player::JackClient::serverGone() && reouvertures == player::JackClient::reopenings())
            jack_client_close(jack);
    }

    bool ouvrir(RtMidi::Api nApi, const std::string& sClient);
    // The device names of a direction, as RtMidi names them ("client:port"), in its order.
    std::vector<std::string> noms(int nSens) const;
};

// Every open JACK MIDI device, in and out, on the program's one JACK client (the one that also
// carries the JACK output devices): a single process callback per cycle whatever the number of
// devices. Taken at the first device opened. Devices join and leave through fixed slots read by
// the callback; a device leaves only once the callback no longer runs with it.
struct MidiPorts::ClientJack {
    static constexpr size_t kPlaces = 64;
    jack_client_t* client = nullptr;
    player::JackClient::Participant part;
    bool membre = false;
    std::array<std::atomic<Ouvert*>, kPlaces> places{};
    std::atomic<bool> dansCycle{false};
    std::atomic<uint32_t> cycles{0};  // cycles run to their end
    size_t occupees = 0;              // user-interface thread only
    int ports = 0;                    // ports registered so far

    ClientJack() = default;
    ClientJack(const ClientJack&) = delete;
    ClientJack& operator=(const ClientJack&) = delete;
    ~ClientJack()
    {
        if (membre)
            player::JackClient::leave(&part);
        if (client != nullptr)
            player::JackClient::release();
    }
};

struct MidiPorts::Ouvert {
    MidiPorts* proprietaire = nullptr;
    int16_t id = 0;
    int sens = kEntree;
    int api = 0;
    std::string nom;
    QString produit;
    std::unique_ptr<RtMidiIn> entree;
    std::unique_ptr<RtMidiOut> sortie;
    // A JACK MIDI device: our port on the shared client, in its slot.
    jack_port_t* portJack = nullptr;
    std::string nomPortJack;  // registered again under this name when the server comes back
    size_t place = ClientJack::kPlaces;
    // JACK MIDI output: messages from the user-interface thread to the process callback, each a
    // 16-bit length and its bytes. They stay there until the connection to the device exists.
    jack_ringbuffer_t* aEmettre = nullptr;
    // Written on the MIDI thread only, read on the user-interface thread only.
    LecteurMidi lecteur;
    player::SpscRing<MessageCourt> file{1024};

    ~Ouvert()
    {
        // The input threads stop before the ring they write goes.
        entree.reset();
        if (aEmettre != nullptr)
            jack_ringbuffer_free(aEmettre);
    }

    // Runs on the MIDI thread: no allocation, no lock, no Qt object. A full ring drops the message.
    void recevoir(const uint8_t* octets, size_t nombre)
    {
        bool pousse = false;
        for (size_t i = 0; i < nombre; ++i)
            if (lecteur.lire(octets[i]) && file.push(lecteur.message()))
                pousse = true;
        if (pousse && !proprietaire->reveilEnvoye_.exchange(true)) {
            const uint64_t un = 1;
            const ssize_t r = ::write(proprietaire->reveilFd_, &un, sizeof un);
            (void)r;  // a full counter already wakes the reader
        }
    }

    // Runs on the JACK process thread: moves the waiting messages into the port buffer, as many
    // as it takes; the rest waits for the next cycle.
    void emettre(void* tampon)
    {
        for (;;) {
            const size_t disponible = jack_ringbuffer_read_space(aEmettre);
            uint16_t taille = 0;
            if (disponible < sizeof taille)
                return;
            jack_ringbuffer_peek(aEmettre, reinterpret_cast<char*>(&taille), sizeof taille);
            if (disponible < sizeof taille + taille)
                return;
            // A full buffer leaves the rest for the next cycle.
            if (jack_midi_max_event_size(tampon) < taille)
                return;
            jack_midi_data_t* place = jack_midi_event_reserve(tampon, 0, taille);
            if (place == nullptr)
                return;
            jack_ringbuffer_read_advance(aEmettre, sizeof taille);
            jack_ringbuffer_read(aEmettre, reinterpret_cast<char*>(place), taille);
        }
    }
};

namespace {

// RtMidi's input thread (ALSA sequencer).
void recevoir(double, std::vector<unsigned char>* message, void* donnees)
{
    if (message == nullptr || message->empty())
        return;
    static_cast<MidiPorts::Ouvert*>(donnees)->recevoir(message->data(), message->size());
}

// The JACK process thread of the shared client: reads the open inputs, writes the open outputs.
// An output keeps its messages until the connection to its device is in the graph, so what is
// sent right after the device is opened is not lost.
void traiterJack(jack_nframes_t trames, void* donnees)
{
    auto* client = static_cast<MidiPorts::ClientJack*>(donnees);
    client->dansCycle.store(true);
    for (auto& place : client->places) {
        MidiPorts::Ouvert* ouvert = place.load();
        if (ouvert == nullptr || ouvert->portJack == nullptr)
            continue;
        void* tampon = jack_port_get_buffer(ouvert->portJack, trames);
        if (ouvert->sens == kEntree) {
            const uint32_t n = jack_midi_get_event_count(tampon);
            for (uint32_t i = 0; i < n; ++i) {
                jack_midi_event_t e;
                if (jack_midi_event_get(&e, tampon, i) == 0)
                    ouvert->recevoir(e.buffer, e.size);
            }
        } else {
            jack_midi_clear_buffer(tampon);
            if (jack_ringbuffer_read_space(ouvert->aEmettre) > 0 && jack_port_connected(ouvert->portJack) > 0)
                ouvert->emettre(tampon);
        }
    }
    client->cycles.fetch_add(1);
    client->dansCycle.store(false);
}

// The device's port to the device's own (ours is an input for a device that sends to us).
int connecterJack(jack_client_t* client, const MidiPorts::Ouvert& o)
{
    const std::string nous = jack_port_name(o.portJack);
    return o.sens == kEntree ? jack_connect(client, o.nom.c_str(), nous.c_str())
                             : jack_connect(client, nous.c_str(), o.nom.c_str());
}

// The shared client opened again after its server came back (it does not run yet): every open
// device's port once more, under its name.
void reouvrirJack(jack_client_t* nouveau, void* donnees)
{
    auto* client = static_cast<MidiPorts::ClientJack*>(donnees);
    client->client = nouveau;
    for (auto& place : client->places)
        if (MidiPorts::Ouvert* o = place.load())
            o->portJack = jack_port_register(nouveau, o->nomPortJack.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                             o->sens == kEntree ? JackPortIsInput : JackPortIsOutput, 0);
}

// Once it runs: each port to its device, when the device is there again.
void reconnecterJack(jack_client_t* nouveau, void* donnees)
{
    auto* client = static_cast<MidiPorts::ClientJack*>(donnees);
    for (auto& place : client->places)
        if (MidiPorts::Ouvert* o = place.load(); o != nullptr && o->portJack != nullptr)
            connecterJack(nouveau, *o);
}

// Room for the messages an output holds while its connection is made: a bound, not a target.
constexpr size_t kTailleFileSortie = 16384;

// The probe's client, opened on the interface thread: a JACK library whose open hangs leaves JACK
// MIDI out rather than the program waiting on it (see JackClient::openOwnWithin).
jack_client_t* ouvrirSonde(const std::string& sClient)
{
    return player::JackClient::openOwnWithin(sClient.c_str(), player::JackClient::kOuvertureLaPlusLongue,
                                             [] { return player::waitAbandoned(); });
}

template <class T>
std::unique_ptr<T> creer(int api, const std::string& client)
{
    try {
        auto r = std::make_unique<T>(static_cast<RtMidi::Api>(api), client);
        r->setErrorCallback(&ignorerErreur, nullptr);
        return r;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

std::string MidiPorts::nomSonde() const
{
    return client_.toStdString() + "_Sonde";
}

void MidiPorts::chercherJack()
{
    std::vector<RtMidi::Api> compilees;
    RtMidi::getCompiledApi(compilees);
    if (chercheJack_ || std::find(compilees.begin(), compilees.end(), RtMidi::UNIX_JACK) == compilees.end() ||
        std::find(apis_.begin(), apis_.end(), RtMidi::UNIX_JACK) != apis_.end())
        return;
    chercheJack_ = true;
    std::thread([vie = std::weak_ptr<int>(vie_), moi = this, nom = nomSonde()] {
        jack_client_t* client = player::JackClient::openOwn(nom.c_str());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [vie, moi, client] {
                if (!vie.expired())
                    moi->jackVenu(client);
                else if (client)
                    jack_client_close(client);
            },
            Qt::QueuedConnection);
    }).detach();
}

bool MidiPorts::AttendServeurJack() const
{
    std::vector<RtMidi::Api> compilees;
    RtMidi::getCompiledApi(compilees);
    return std::find(compilees.begin(), compilees.end(), RtMidi::UNIX_JACK) != compilees.end() &&
           std::find(apis_.begin(), apis_.end(), RtMidi::UNIX_JACK) == apis_.end();
}

void MidiPorts::jackVenu(jack_client_t* client)
{
    chercheJack_ = false;
    if (!client)
        return;
    // Found meanwhile by a new start of the lists.
    if (std::find(apis_.begin(), apis_.end(), RtMidi::UNIX_JACK) != apis_.end()) {
        jack_client_close(client);
        return;
    }
    auto sonde = std::make_unique<Sonde>();
    sonde->api = RtMidi::UNIX_JACK;
    sonde->jack = client;
    sonde->nomJack = nomSonde();
    sonde->reouvertures = player::JackClient::reopenings();
    apis_.push_back(RtMidi::UNIX_JACK);
    sondes_.push_back(std::move(sonde));
    // Read now: the server's coming is no change of the lists to ask the user about.
    entrees_ = lister(kEntree);
    sorties_ = lister(kSortie);
    emit JackServerCame();
}

bool MidiPorts::Sonde::ouvrir(RtMidi::Api nApi, const std::string& sClient)
{
    api = nApi;
    if (nApi == RtMidi::UNIX_JACK) {
        nomJack = sClient;
        reouvertures = player::JackClient::reopenings();
        jack = ouvrirSonde(sClient);
        return jack != nullptr;
    }
    entree = creer<RtMidiIn>(nApi, sClient);
    sortie = creer<RtMidiOut>(nApi, sClient);
    return entree != nullptr && sortie != nullptr;
}

std::vector<std::string> MidiPorts::Sonde::noms(int nSens) const
{
    std::vector<std::string> liste;
    if (api == RtMidi::UNIX_JACK) {
        // The server went away and came back since the probe opened: it is opened again with it
        // (the old probe went with its server: the library freed it at the first open since). An
        // open the server turned away, or that did not end within its bound, is made again at the
        // next poll while the server is there (never while the library lets no client open: the
        // poll would wait for it each time).
        if (reouvertures != player::JackClient::reopenings() ||
            (!jack && !player::JackClient::serverGone() && !player::JackClient::libraryBlocked())) {
            reouvertures = player::JackClient::reopenings();
            jack = ouvrirSonde(nomJack);
        }
        // No probe meanwhile: the devices last read stay listed, so that the open ones are not
        // taken for gone; a JACK probe has no RtMidi object to ask instead.
        if (!jack)
            return lues[nSens == kEntree ? 0 : 1].noms;
    }
    if (jack) {
        // Read before the list: a change during the reading moves it, and the next poll reads again.
        const unsigned long generation = player::JackClient::portsGeneration();
        Liste& lue = lues[nSens == kEntree ? 0 : 1];
        if (generation != 0 && lue.generation == generation)
            return lue.noms;
        // A device that sends to us has an output port, one we send to an input port.
        const char** ports = jack_get_ports(jack, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                            nSens == kEntree ? JackPortIsOutput : JackPortIsInput);
        if (ports) {
            for (int i = 0; ports[i]; ++i)
                liste.emplace_back(ports[i]);
            jack_free(ports);
        }
        lue = {generation, liste};
        return liste;
    }
    RtMidi* sonde = nSens == kEntree ? static_cast<RtMidi*>(entree.get()) : sortie.get();
    try {
        const unsigned n = sonde->getPortCount();
        for (unsigned i = 0; i < n; ++i)
            liste.push_back(sonde->getPortName(i));
    } catch (const std::exception&) {
    }
    return liste;
}

MidiPorts::MidiPorts(const QString& sClient, QObject* parent) : QObject(parent), client_(sClient)
{
    scrutation_.setInterval(1000);
    connect(&scrutation_, &QTimer::timeout, this, &MidiPorts::Scruter);
    reveilFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (reveilFd_ >= 0) {
        reveil_ = std::make_unique<QSocketNotifier>(reveilFd_, QSocketNotifier::Read);
        connect(reveil_.get(), &QSocketNotifier::activated, this, &MidiPorts::vider);
    }
}

MidiPorts::~MidiPorts()
{
    fermerTout();
    reveil_.reset();
    if (reveilFd_ >= 0)
        ::close(reveilFd_);
}

void MidiPorts::vider()
{
    uint64_t compte = 0;
    const ssize_t r = ::read(reveilFd_, &compte, sizeof compte);
    (void)r;
    // Lowered before the rings are read: a message pushed from now on wakes us again.
    reveilEnvoye_.store(false);
    for (const auto& [id, o] : ouverts_) {
        MessageCourt m;
        while (o->file.pop(m))
            attente_.emplace_back(
                id, QByteArray(reinterpret_cast<const char*>(m.octets), static_cast<qsizetype>(m.taille)));
    }
    // A handler may let events run (a box, a wait): this runs again from there and raises what
    // waits at once, after what came before it. A press made while a box is open is acted on
    // then, never held until the handler that opened the box returns.
    while (!attente_.empty()) {
        const auto [id, message] = std::move(attente_.front());
        attente_.pop_front();
        emit MessageReceived(id, message);
    }
}

void MidiPorts::fermerTout()
{
    for (auto& [id, o] : ouverts_)
        retirer(*o);
    ouverts_.clear();
    jack_.reset();
}

bool MidiPorts::ouvrirJack(Ouvert& o)
{
    if (!jack_) {
        auto c = std::make_unique<ClientJack>();
        c->client = player::JackClient::take(client_.toStdString().c_str());
        c->part.process = &traiterJack;
        c->part.reopened = &reouvrirJack;
        c->part.reconnect = &reconnecterJack;
        c->part.user = c.get();
        if (c->client == nullptr || !(c->membre = player::JackClient::join(&c->part)))
            return false;
        jack_ = std::move(c);
    }
    ClientJack& c = *jack_;
    const auto libre = std::find_if(c.places.begin(), c.places.end(),
                                    [](const std::atomic<Ouvert*>& p) { return p.load() == nullptr; });
    if (libre == c.places.end() || jack_port_by_name(c.client, o.nom.c_str()) == nullptr)
        return false;
    const bool entree = o.sens == kEntree;
    // Each opening gets a port of its own name: a port registered again under the name of one
    // just removed can stay deaf to the connection made at once.
    std::string nomPort = entree ? "In" : "Out";
    if (c.ports++ > 0)
        nomPort += ' ' + std::to_string(o.id);
    o.portJack = jack_port_register(c.client, nomPort.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                    entree ? JackPortIsInput : JackPortIsOutput, 0);
    o.nomPortJack = nomPort;
    if (!entree)
        o.aEmettre = jack_ringbuffer_create(kTailleFileSortie);
    if (o.portJack == nullptr || (!entree && o.aEmettre == nullptr)) {
        if (o.portJack != nullptr)
            jack_port_unregister(c.client, o.portJack);
        o.portJack = nullptr;
        return false;
    }
    o.place = static_cast<size_t>(libre - c.places.begin());
    ++c.occupees;
    libre->store(&o);
    const int r = connecterJack(c.client, o);
    if (r != 0 && r != EEXIST) {
        retirer(o);
        return false;
    }
    return true;
}

void MidiPorts::rebrancherJack(Ouvert& o)
{
    // The connection is read from the client's own copy of the graph: no request to the server
    // unless it is missing.
    if (!jack_ || o.portJack == nullptr || player::JackClient::serverGone() ||
        jack_port_connected_to(o.portJack, o.nom.c_str()))
        return;
    connecterJack(jack_->client, o);
}

void MidiPorts::retirer(Ouvert& o)
{
    if (!jack_ || o.place >= ClientJack::kPlaces)
        return;
    ClientJack& c = *jack_;
    const auto attendre = [](auto&& condition, std::chrono::milliseconds borne) {
        const auto limite = std::chrono::steady_clock::now() + borne;
        while (!condition() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    // What was sent just before the close (the pads put out) still reaches a connected device:
    // the file empties, then one more cycle carries the last of it. A stopped server runs no
    // cycle, hence the bounds.
    // The ports of a client whose server went away went with it: nothing to carry, nothing to remove.
    const bool parti = player::JackClient::serverGone() || o.portJack == nullptr;
    if (!parti && o.aEmettre != nullptr && jack_port_connected(o.portJack) > 0) {
        attendre([&] { return jack_ringbuffer_read_space(o.aEmettre) == 0; }, std::chrono::milliseconds(500));
        const uint32_t vu = c.cycles.load();
        attendre([&] { return c.cycles.load() - vu >= 2; }, std::chrono::milliseconds(200));
    }
    c.places[o.place].store(nullptr);
    // The cycle under way may still hold the device: it is let finish.
    attendre([&] { return !c.dansCycle.load(); }, std::chrono::seconds(1));
    if (!parti)
        jack_port_unregister(c.client, o.portJack);
    o.portJack = nullptr;
    o.place = ClientJack::kPlaces;
    --c.occupees;
}

int32_t MidiPorts::Init()
{
    fermerTout();
    reouverturesVues_ = player::JackClient::reopenings();
    apis_.clear();
    sondes_.clear();
    // Each system is tried on its own: without an ALSA sequencer RtMidi's constructor throws.
    std::vector<RtMidi::Api> compilees;
    RtMidi::getCompiledApi(compilees);
    for (const RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
        if (std::find(compilees.begin(), compilees.end(), api) == compilees.end())
            continue;
        auto sonde = std::make_unique<Sonde>();
        if (!sonde->ouvrir(api, api == RtMidi::UNIX_JACK ? nomSonde() : client_.toStdString()))
            continue;
        apis_.push_back(api);
        sondes_.push_back(std::move(sonde));
    }
    entrees_ = lister(kEntree);
    sorties_ = lister(kSortie);
    scrutation_.start();
    return kOk;
}

void MidiPorts::Reset()
{
    fermerTout();
    entrees_ = lister(kEntree);
    sorties_ = lister(kSortie);
}

void MidiPorts::SetAlias(int nSens, const QString& sClient, const QString& sProduit)
{
    if (nSens == kEntree || nSens == kSortie)
        alias_[nSens].insert(sClient, sProduit);
}

QString MidiPorts::produit(int nSens, const QString& sNomPort) const
{
    const QString client = sNomPort.section(u':', 0, 0);
    const auto a = alias_[nSens].constFind(client);
    if (a != alias_[nSens].constEnd())
        return *a;
    const auto b = kAliasInternes[nSens].constFind(client);
    if (b != kAliasInternes[nSens].constEnd())
        return *b;
    return client;
}

std::vector<MidiPorts::Port> MidiPorts::lister(int nSens)
{
    std::vector<Port> ports;
    // The program's JACK client may have been opened under another name (by the output devices).
    const QString nous = jack_ ? QString::fromStdString(player::JackClient::name()) + u':' : QString();
    for (const auto& s : sondes_) {
        for (const std::string& nom : s->noms(nSens)) {
            const QString texte = QString::fromStdString(nom);
            if (texte.isEmpty() || texte.startsWith(client_) || (!nous.isEmpty() && texte.startsWith(nous)))
                continue;
            ports.push_back({s->api, nom, produit(nSens, texte)});
        }
    }
    return ports;
}

int32_t MidiPorts::CountGet(int nSens) const
{
    return static_cast<int32_t>(nSens == kEntree ? entrees_.size() : sorties_.size());
}

QString MidiPorts::Description(int nSens, int nIndex) const
{
    const std::vector<Port>& ports = nSens == kEntree ? entrees_ : sorties_;
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= ports.size())
        return QString();
    return ports[static_cast<size_t>(nIndex)].produit;
}

int32_t MidiPorts::Open(int nSens, int nIndex, int16_t& nIdentifiant)
{
    const std::vector<Port>& ports = nSens == kEntree ? entrees_ : sorties_;
    if ((nSens != kEntree && nSens != kSortie) || nIndex < 0 || static_cast<size_t>(nIndex) >= ports.size())
        return kErrPeripherique;
    const Port port = ports[static_cast<size_t>(nIndex)];
    auto ouvert = std::make_unique<Ouvert>();
    ouvert->proprietaire = this;
    ouvert->id = prochainId_;
    ouvert->sens = nSens;
    ouvert->api = port.api;
    ouvert->nom = port.nom;
    ouvert->produit = port.produit;
    if (port.api == RtMidi::UNIX_JACK) {
        if ((nSens == kEntree && reveilFd_ < 0) || !ouvrirJack(*ouvert))
            return kErrPeripherique;
        nIdentifiant = prochainId_++;
        ouverts_[nIdentifiant] = std::move(ouvert);
        return kOk;
    }
    try {
        RtMidi* r = nullptr;
        if (nSens == kEntree) {
            ouvert->entree = creer<RtMidiIn>(port.api, client_.toStdString());
            r = ouvert->entree.get();
        } else {
            ouvert->sortie = creer<RtMidiOut>(port.api, client_.toStdString());
            r = ouvert->sortie.get();
        }
        if (r == nullptr)
            return kErrPeripherique;
        // The list may have moved since it was read: the device is found again by its name.
        const unsigned n = r->getPortCount();
        unsigned trouve = n;
        for (unsigned i = 0; i < n && trouve == n; ++i)
            if (r->getPortName(i) == port.nom)
                trouve = i;
        if (trouve == n)
            return kErrPeripherique;
        if (ouvert->entree) {
            ouvert->entree->ignoreTypes(true, true, true);
            ouvert->entree->setCallback(&recevoir, ouvert.get());
            ouvert->entree->openPort(trouve, "In");
        } else {
            ouvert->sortie->openPort(trouve, "Out");
        }
        if (!r->isPortOpen())
            return kErrPeripherique;
    } catch (const std::exception&) {
        return kErrPeripherique;
    }
    nIdentifiant = prochainId_++;
    ouverts_[nIdentifiant] = std::move(ouvert);
    return kOk;
}

void MidiPorts::Close(int16_t nIdentifiant)
{
    const auto o = ouverts_.find(nIdentifiant);
    if (o == ouverts_.end())
        return;
    retirer(*o->second);
    ouverts_.erase(o);
}

bool MidiPorts::IsOpen(int16_t nIdentifiant) const
{
    return ouverts_.count(nIdentifiant) != 0;
}

int32_t MidiPorts::Send(int16_t nIdentifiant, const uint8_t* octets, int nNombre)
{
    const auto o = ouverts_.find(nIdentifiant);
    if (o == ouverts_.end() || (!o->second->sortie && o->second->aEmettre == nullptr))
        return kErrFerme;
    if (octets == nullptr || nNombre <= 0)
        return kErrValeur;
    const std::vector<QByteArray> messages =
        DecouperMessages(QByteArray(reinterpret_cast<const char*>(octets), nNombre));
    if (jack_ringbuffer_t* file = o->second->aEmettre) {
        // Handed to the process callback; what finds the file full is dropped, as a device that
        // takes nothing would drop it.
        for (const QByteArray& m : messages) {
            const auto taille = static_cast<uint16_t>(m.size());
            if (m.size() > 0xFFFF || jack_ringbuffer_write_space(file) < sizeof taille + taille)
                continue;
            QByteArray bloc(reinterpret_cast<const char*>(&taille), sizeof taille);
            bloc.append(m);
            jack_ringbuffer_write(file, bloc.constData(), static_cast<size_t>(bloc.size()));
        }
        return kOk;
    }
    try {
        for (const QByteArray& m : messages)
            o->second->sortie->sendMessage(reinterpret_cast<const unsigned char*>(m.constData()),
                                           static_cast<size_t>(m.size()));
    } catch (const std::exception&) {
        return kErrInconnue;
    }
    return kOk;
}

void MidiPorts::SetPeriodeScrutation(int nMs)
{
    scrutation_.setInterval(nMs);
}

void MidiPorts::Scruter()
{
    chercherJack();
    // The program's JACK client opened again since the last poll: its server is back, and the
    // listing client with it (Sonde::noms).
    const unsigned long reouvertures = player::JackClient::reopenings();
    const bool retour = reouvertures != reouverturesVues_ &&
                        std::find(apis_.begin(), apis_.end(), RtMidi::UNIX_JACK) != apis_.end();
    reouverturesVues_ = reouvertures;
    const std::vector<Port> entrees = lister(kEntree);
    const std::vector<Port> sorties = lister(kSortie);
    const auto noms = [](const std::vector<Port>& ports) {
        std::vector<std::string> v;
        for (const Port& p : ports)
            v.push_back(p.nom);
        return v;
    };
    const bool change = noms(entrees) != noms(entrees_) || noms(sorties) != noms(sorties_);
    entrees_ = entrees;
    sorties_ = sorties;
    std::vector<std::pair<int, QString>> partis;
    for (const auto& [id, o] : ouverts_) {
        const std::vector<Port>& ports = o->sens == kEntree ? entrees_ : sorties_;
        const bool present =
            std::any_of(ports.begin(), ports.end(), [&](const Port& p) { return p.nom == o->nom; });
        if (!present)
            partis.emplace_back(o->sens, o->produit);
        else
            rebrancherJack(*o);
    }
    for (const auto& [sens, nom] : partis)
        emit OpenRemoved(sens, 0, nom);
    // A server's return brings its devices back: no change to ask the user about.
    if (retour)
        emit JackServerCame();
    else if (change)
        emit ConfigChanged(2);
}

}  // namespace midi
