// The real program on the Xvfb display and the JACK fixture server, the calls of its demuxers and
// decoders and its reads of files made to take a long while by the fault the player layer lets
// tests inject (KX7_TEST_FFMPEG_LENTEUR): the interface thread never waits for a file, so each order
// from the studio network or the keyboard is acted at once whatever the file of another cart does
// meanwhile. A cart ordered while another is stopped, or started at its intro, sounds within 100 ms
// of its order, heard on the sound card; a Stop ordered while a start still seeks its point wins:
// nothing of that cart is ever heard. One file slow to read starves no other cart: a cart ordered
// beside a playing cart whose file stalls sounds without a break.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/JackReader.h"
#include "support/Attente.h"
#include "support/LigneUdp.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"
#include "support/Xdotool.h"

using namespace ProgrammeReel;

namespace {

// Each cart's tone, told apart on the sound card by its pitch.
struct Cart {
    const char* nom;
    const char* numero;
    const char* touche;  // its key on the wall: Ctrl+Alt and this letter (the program's default)
    int hz;
    int intro;  // ms; 0: none
    int secondes;
};
// A1, A3 and A5: the carts whose files are read meanwhile; A2, A4 and A6: the carts ordered then
// (A2 also shows the wall answers). B1 plays from a file that stalls while C1, of another column (a
// start stops the carts of its own column), is ordered. A1 and B1, started first, still play when
// their key is pressed again (which stops them).
const Cart kCarts[] = {
    {"A1", "00", "a", 440, 0, 60}, {"A2", "01", "b", 1000, 0, 8},   {"A3", "02", "c", 660, 2000, 8},
    {"A4", "03", "d", 1200, 0, 8}, {"A5", "04", "e", 550, 2000, 8}, {"A6", "05", "f", 1400, 0, 8},
    {"B1", "06", "g", 880, 0, 60}, {"C1", "12", "m", 1600, 0, 8},
};

const Cart& cart(const char* nom)
{
    for (const Cart& c : kCarts)
        if (qstrcmp(c.nom, nom) == 0)
            return c;
    return kCarts[0];
}

// What every demuxer or decoder call waits once the fault is on.
constexpr int kLenteurMs = 400;
// The sound card's channels listened to.
constexpr int kPorts = 2;
// An order is acted within this.
constexpr size_t kActe = jack_test::kRate / 10;

// The amplitude of the tone at hz in the frames [from, from + n) of the recording.
double amplitude(const jack_test::JackReader& lecteur, size_t from, size_t n, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / jack_test::kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n && i < lecteur.frames(); ++i) {
        // The sound card's two channels together.
        double x = 0;
        for (int port = 0; port < kPorts; ++port)
            x += lecteur.at(i, port);
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n);
}

constexpr size_t kFenetre = 960;  // 20 ms: tones 100 Hz apart are told apart
constexpr size_t kPas = kFenetre / 4;
constexpr double kEntendu = 0.01;

// The frames of the recording that do not follow the frame before them in the server's time. On a
// busy machine the server runs without real-time scheduling, and the reader may take a cycle late:
// it then reads its ports once the program has written the next cycle into them, or skips one. Its
// recording joins there two stretches of sound that do not follow each other, a click whose energy
// spreads over every pitch and reads, in a window that holds it, as a faint tone of any cart.
std::vector<size_t> ruptures(const jack_test::JackReader& lecteur)
{
    std::vector<size_t> r;
    for (size_t f = 1; f < lecteur.frames(); ++f)
        if (!lecteur.continuous(f))
            r.push_back(f);
    return r;
}

// The first frame from `from` on at which the tone at hz is heard; the recording's length when never.
// Given the recording's breaks, only the windows that run through none of them count.
size_t entendu(const jack_test::JackReader& lecteur,
               size_t from,
               double hz,
               const std::vector<size_t>* sauts = nullptr,
               size_t fenetre = kFenetre)
{
    auto saut = sauts ? sauts->begin() : std::vector<size_t>::const_iterator();
    for (size_t f = from; f + fenetre <= lecteur.frames(); f += fenetre / 4) {
        if (sauts) {
            while (saut != sauts->end() && *saut <= f)
                ++saut;
            if (saut != sauts->end() && *saut < f + fenetre)
                continue;
        }
        if (amplitude(lecteur, f, fenetre, hz) > kEntendu)
            return f;
    }
    return lecteur.frames();
}

// Where a cart must stay silent, the carts that play meanwhile read from files that stall: their
// sound stops and starts again abruptly, and each such edge is a click that reads faintly at every
// pitch in a short window, the fainter the longer the window. Over 50 ms a click reads below
// kEntendu, while a cart that sounds for a single cycle of the server (5 ms) reads above it.
constexpr size_t kFenetreMuet = jack_test::kRate / 20;

// The longest stretch, in frames, from `from` to the end of the recording in which the tone at hz is
// not heard.
size_t plusLongSilence(const jack_test::JackReader& lecteur, size_t from, double hz)
{
    size_t plusLong = 0;
    size_t depuis = from;
    for (size_t f = from; f + kFenetre <= lecteur.frames(); f += kPas) {
        if (amplitude(lecteur, f, kFenetre, hz) > kEntendu)
            depuis = f + kPas;
        else
            plusLong = std::max(plusLong, f + kFenetre - depuis);
    }
    return plusLong;
}

// Keys typed on the test display from this process through the XTEST extension, so that an order's
// moment is known to the frame (an xdotool run alone takes tens of milliseconds). The extension's
// development files are not among the project's packages; its library is (xdotool's), as is the X
// library's, so their few functions are looked up at run time.
class ClavierX {
public:
    ClavierX()
    {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_)
            return;
        ouvrir_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        fermer_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        symbole_ = reinterpret_cast<unsigned long (*)(const char*)>(dlsym(x11_, "XStringToKeysym"));
        code_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
        vider_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
        frapper_ =
            reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
        if (ouvrir_ && fermer_ && symbole_ && code_ && vider_ && frapper_)
            display_ = ouvrir_(nullptr);
    }
    ~ClavierX()
    {
        if (display_)
            fermer_(display_);
        if (xtst_)
            dlclose(xtst_);
        if (x11_)
            dlclose(x11_);
    }
    ClavierX(const ClavierX&) = delete;
    ClavierX& operator=(const ClavierX&) = delete;

    bool pret() const { return display_ != nullptr; }

    // Presses the keys in order, the last one reaching the server before this returns, then lets
    // them go.
    void taper(std::initializer_list<const char*> touches)
    {
        for (const char* t : touches)
            frapper_(display_, code_(display_, symbole_(t)), 1, 0);
        vider_(display_);
        for (auto t = std::rbegin(touches); t != std::rend(touches); ++t)
            frapper_(display_, code_(display_, symbole_(*t)), 0, 0);
        vider_(display_);
    }

private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    void* (*ouvrir_)(const char*) = nullptr;
    int (*fermer_)(void*) = nullptr;
    unsigned long (*symbole_)(const char*) = nullptr;
    unsigned char (*code_)(void*, unsigned long) = nullptr;
    int (*vider_)(void*) = nullptr;
    int (*frapper_)(void*, unsigned, int, unsigned long) = nullptr;
};

// The ways an operator orders a cart.
enum class Voie { Udp, Clavier };

// The studio: the bank and settings in a private home, a control room on the UDP line, the
// operator at the keyboard.
class Studio {
public:
    explicit Studio(Voie voie) : voie_(voie) {}

    QTemporaryDir home;
    const QString docs = documents(home.path());
    const QString lenteur = home.filePath(QStringLiteral("lenteur"));
    QUdpSocket regie;
    quint16 entree = 0;
    QProcess programme;
    ClavierX clavier;

    QString son(const Cart& c) const
    {
        return home.filePath(QStringLiteral("sons/%1.flac").arg(QLatin1String(c.nom)));
    }

    void preparer()
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(regie.bind(kRegie, 0));
        entree = portLibre();
        QByteArray banque;
        for (const Cart& c : kCarts) {
            ASSERT_TRUE(ton(son(c), c.hz, c.secondes));
            const QByteArray n(c.numero);
            const QByteArray ms = QByteArray::number(c.secondes * 1000);
            banque += n + ":File.Sound=" + son(c).toUtf8() + "\r\n" + n + ":SongLib=Ton " + c.nom + "\r\n" +
                      n + ":SoundDuration=" + ms + "\r\n" + n + ":PlayDuration=" + ms + "\r\n";
            if (c.intro > 0)
                banque +=
                    n + ":IntroPosition=" + QByteArray::number(c.intro) + "\r\n" + n + ":BtnIntro=1\r\n";
            banque += n + ":Fin=1\r\n";
        }
        ecrire(docs + QStringLiteral("Bank/Banque_00.txt"), banque);
        ecrire(docs + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"), entreeUdp(entree));
    }

    void demarrer(jack_test::JackReader& lecteur)
    {
        QProcessEnvironment env = environnement(home.path(), QStringLiteral("xcb"));
        env.remove(QStringLiteral("KX7_AUDIO"));
        env.insert(QStringLiteral("KX7_TEST_FFMPEG_LENTEUR"), lenteur);
        programme.setProcessEnvironment(env);
        programme.setProcessChannelMode(QProcess::ForwardedChannels);
        programme.start(chemin(), {});
        ASSERT_TRUE(programme.waitForStarted(borne(10000)));
        ASSERT_TRUE(attendre([&] { return lecteur.listenToPlayback(); }, 30000))
            << "the program never fed the sound card\n"
            << journal();
    }

    std::string journal() const
    {
        QFile f(journalDuJour(docs));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    void udp(const char* faire, const char* nom)
    {
        regie.writeDatagram(QByteArray("<Do:") + faire + "><Cart:" + nom + ">", kProgramme, entree);
    }

    // The order, by the studio's way: a datagram, or the cart's key, which starts an idle cart and
    // stops a playing one.
    void ordre(const char* faire, const char* nom)
    {
        if (voie_ == Voie::Udp)
            udp(faire, nom);
        else
            clavier.taper({"Control_L", "Alt_L", cart(nom).touche});
    }

    // Records `secondes` from now on; false when the recording never began.
    bool enregistrer(jack_test::JackReader& lecteur, double secondes)
    {
        lecteur.start(static_cast<size_t>(jack_test::kRate * secondes));
        return attendre([&] { return lecteur.started(); }, 5000);
    }

    // Lets ms pass, the test's events handled meanwhile.
    static void laisser(int ms)
    {
        QElapsedTimer t;
        t.start();
        attendre([&] { return t.elapsed() >= ms; }, ms + 1000);
    }

    // The wall answers orders (the bank is loaded): A2 heard (its Play given again while it is
    // not: an order that comes while the bank still loads is dropped), then stopped and silent;
    // and the wall, shown, has the keyboard.
    bool pret(jack_test::JackReader& lecteur)
    {
        const bool joue = attendre(
            [&] {
                if (!enregistrer(lecteur, 1) || !lecteur.finish())
                    return false;
                if (entendu(lecteur, 0, 1000) < lecteur.frames())
                    return true;
                udp("Play", "A2");
                return false;
            },
            60000);
        udp("Stop", "A2");
        const bool silence = joue && attendre(
                                         [&] {
                                             if (!enregistrer(lecteur, 0.2) || !lecteur.finish())
                                                 return false;
                                             for (int port = 0; port < kPorts; ++port)
                                                 if (lecteur.peak(port) >= 0.001f)
                                                     return false;
                                             return true;
                                         },
                                         10000);
        if (!silence || !attendreFinDemarrage(programme))
            return false;
        const qulonglong mur = murDe(programme.processId());
        if (mur == 0)
            return false;
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(mur)});
        return true;
    }

    // The fault on: every demuxer and decoder call of the program, or with a part of a path only
    // those on the files whose path holds it, take kLenteurMs from now on.
    void ralentir(const char* partie)
    {
        QByteArray texte = QByteArray::number(kLenteurMs);
        if (partie)
            texte += QByteArray("\n") + partie + "\n";
        ecrire(lenteur, texte);
    }

    void terminer()
    {
        QFile::remove(lenteur);
        signaler(programme.processId(), SIGTERM);
        ASSERT_TRUE(programme.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        EXPECT_EQ(programme.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programme.exitCode(), 0);
    }

private:
    Voie voie_;
};

// One order of a case, and the time let pass after it.
struct Ordre {
    const char* faire;
    const char* cart;
    int apresMs;
};

// A case: the files made slow (nullptr: every file; otherwise the files whose path holds this), the
// orders given (the last one's cart must sound within 100 ms of it), a cart that must stay silent
// from some time after the first order on, and whether the last cart must then sound without a
// break.
struct Cas {
    const char* nom;
    const char* lents = nullptr;
    double secondes = 1;
    std::vector<Ordre> ordres;
    const char* muet = nullptr;
    size_t muetMarge = 0;         // frames after the first order
    bool sansCoupure = false;     // the last cart heard without a break to the end of the recording
    const char* coupe = nullptr;  // a cart whose own file stalls: heard with a break (the fault holds)
    // The last cart sounds within this of its order (frames): a start that must read its file
    // first is kept and plays as soon as the file is read.
    size_t delai = kActe;
};

}  // namespace

// By the studio network and by the wall's keys, while files are slow to read:
// - a playing cart whose file alone stalls, and another cart ordered beside it, which sounds within
//   100 ms of its order and then without a break;
// - every file slow: a cart stopped (whose stop places its player back at the start and loads it
//   again), then a cart started at its intro (whose start seeks its point), each with a cart ordered
//   meanwhile, which sounds within 100 ms of its order; a cart started at its intro and stopped 100 ms
//   later, before its point was reached, is never heard, and the cart ordered after the Stop sounds
//   within 100 ms; a cart stopped, then played again during the fade of its Stop, which the Play
//   ends: the cart sounds within 100 ms, from its start.
TEST(FichiersLentsProgramme, OrdersAreActedAtOnceWhileFilesAreSlowToRead)
{
    const Cas cas[] = {
        {.nom = "one file stalls while its cart plays, another cart ordered",
         .lents = "/B1.flac",
         .secondes = 4,
         .ordres = {{"Play", "C1", 0}},
         .sansCoupure = true,
         .coupe = "B1"},
        {.nom = "a Stop, then another cart",
         .secondes = 3,
         .ordres = {{"Stop", "A1", 600}, {"Play", "A2", 0}},
         .muet = "A1",
         // The Stop's fade is 100 ms.
         .muetMarge = kActe * 2},
        {.nom = "a start at an intro, then another cart",
         .secondes = 1,
         .ordres = {{"Play", "A3", 100}, {"Play", "A4", 0}}},
        {.nom = "a Stop during a start at an intro, then another cart",
         // Every call on the file waits, and the seek to the intro makes many: a start the Stop
         // failed to withdraw sounds only once the seek ends, seconds later.
         .secondes = 10,
         .ordres = {{"Play", "A5", 100}, {"Stop", "A5", 100}, {"Play", "A6", 0}},
         .muet = "A5"},
        {.nom = "a Stop, then a Play of the same cart during its fade",
         // The Stop's fade ends only once the slow file gives it sound: the Play ends it at once,
         // and the cart sounds at once from the start of its sound kept since its load, while its
         // file is read again.
         .secondes = 12,
         .ordres = {{"Play", "A1", 1500}, {"Stop", "A1", 600}, {"Play", "A1", 0}}},
    };
    const struct {
        const char* nom;
        Voie voie;
    } voies[] = {{"by the studio network", Voie::Udp}, {"by the wall's keys", Voie::Clavier}};

    for (const auto& voie : voies) {
        SCOPED_TRACE(voie.nom);
        jack_test::JackReader lecteur;
        ASSERT_TRUE(lecteur.open("kx7lents", kPorts, 10)) << "the JACK fixture server is not reachable";
        Studio studio(voie.voie);
        ASSERT_TRUE(studio.clavier.pret()) << "no XTEST on the test display";
        studio.preparer();
        if (HasFatalFailure())
            return;
        studio.demarrer(lecteur);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(studio.pret(lecteur)) << "the wall never answered\n" << studio.journal();

        // A1 and B1 play before the files turn slow.
        for (const char* nom : {"A1", "B1"}) {
            ASSERT_TRUE(studio.enregistrer(lecteur, 1));
            studio.ordre("Play", nom);
            lecteur.finish();
            ASSERT_LT(entendu(lecteur, 0, cart(nom).hz), lecteur.frames()) << nom << " never played";
        }

        for (const Cas& c : cas) {
            SCOPED_TRACE(c.nom);
            studio.ralentir(c.lents);
            ASSERT_TRUE(studio.enregistrer(lecteur, c.secondes));
            std::vector<size_t> moments;
            for (const Ordre& o : c.ordres) {
                moments.push_back(lecteur.frames());
                studio.ordre(o.faire, o.cart);
                if (o.apresMs > 0)
                    Studio::laisser(o.apresMs);
            }
            lecteur.finish();
            const Cart& ordonne = cart(c.ordres.back().cart);
            const size_t depart = moments.back();
            const size_t debut = entendu(lecteur, depart, ordonne.hz);
            EXPECT_LE(debut, depart + c.delai)
                << ordonne.nom << " heard late, or never: "
                << (std::min(debut, lecteur.frames()) - depart) * 1000 / jack_test::kRate << " ms\n"
                << (debut < lecteur.frames() ? std::string() : studio.journal());
            if (c.sansCoupure && debut < lecteur.frames()) {
                EXPECT_LT(plusLongSilence(lecteur, debut, ordonne.hz), kActe)
                    << ordonne.nom << "'s sound broke off while another cart's file stalled";
            }
            if (c.coupe) {
                EXPECT_GE(plusLongSilence(lecteur, 0, cart(c.coupe).hz), kActe)
                    << c.coupe << " played on: its file did not stall";
            }
            if (c.muet) {
                // Silent means no tone of the cart: a click, where a cart's file stalls or where the
                // recording breaks, is none.
                const std::vector<size_t> sauts = ruptures(lecteur);
                const size_t muet =
                    entendu(lecteur, moments.front() + c.muetMarge, cart(c.muet).hz, &sauts, kFenetreMuet);
                EXPECT_EQ(muet, lecteur.frames())
                    << c.muet << " heard after its Stop, "
                    << (muet - moments.front()) * 1000 / jack_test::kRate << " ms after its first order\n"
                    << studio.journal();
            }
        }
        ASSERT_EQ(studio.programme.state(), QProcess::Running) << studio.journal();
        studio.terminer();
    }
}
