#include "platform/player/Amp3djStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QFile>
#include <QMetaObject>
#include <QUrl>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include "common/TextFile.h"
#include "common/TexteBorne.h"
#include "platform/player/FrameConverter.h"
#include "platform/player/PleineEchelle.h"

namespace player {

namespace {

constexpr int kRingFramesStream = 1 << 15;    // about 0.7 s at 48 kHz
constexpr int kPrebufferFrames = 1 << 12;     // buffered before the stream counts as loaded
constexpr int kProbeBytes = 4096;             // read to tell a playlist from a sound
constexpr int kPlaylistMaxBytes = 64 * 1024;  // a larger playlist is refused
constexpr int kIoBufferBytes = 32 * 1024;     // the read buffer of the demuxer
constexpr int kMaxRedirects = 8;
// A stream's tags are the server's to choose: each is cut to what a label shows, and no more of
// them are kept than a window lists, before the interface thread sees any.
constexpr qsizetype kTagsMax = 64;
std::atomic<int32_t> g_connectMs{10000};
std::atomic<int32_t> g_readMs{10000};
std::mutex g_caMutex;
QByteArray g_caFile;  // "" : the system's store

int64_t maintenantMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

enum Quoi : int {
    Connexion,
    Pourcentage,
    Tampon,
    DepuisListe,
    Charge,
    Tags,
    Complet,
    Fini,
};

}  // namespace

// One opening of one address: its worker, its ring and what it learnt of the stream's tags.
// Shared by the control and the worker; the worker posts to the control through owner, which
// the control clears when it lets the session go.
struct StreamSession {
    QString url;
    uint64_t numero = 0;
    // The rate of the frames in the ring, and of those the worker makes from now on: the device's.
    // Changed by the interface thread only (suivreTaux), under versement.
    std::atomic<int> rate{48000};
    std::atomic<bool> arret{false};
    std::atomic<bool> termine{false};  // the worker has returned
    std::atomic<int64_t> echeance{0};  // the connection's deadline while it opens, 0 after
    SpscRing<float> ring{static_cast<size_t>(kRingFramesStream) * 2};
    // Held by the worker while it writes into the ring, and by the interface thread while it makes
    // the ring's frames again at another rate: never across a read of the network.
    std::mutex versement;
    // Frames of the ring made again at a new rate that did not fit back into it: written before
    // any newer frame (under versement).
    std::vector<float> reste;
    std::thread thread;

    std::mutex mutex;  // guards owner and the tags
    Amp3djStream* owner = nullptr;
    QString icy;
    QStringList entetes, tagsConteneur, tagsPiste;
    QString artiste, titre;

    void poster(int quoi, int32_t valeur = 0, const QString& texte = QString())
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!owner)
            return;
        Amp3djStream* o = owner;
        const uint64_t n = numero;
        QMetaObject::invokeMethod(
            o, [o, n, quoi, valeur, texte] { o->surEvenement(n, quoi, valeur, texte); },
            Qt::QueuedConnection);
    }

    static int interrompre(void* opaque)
    {
        auto* s = static_cast<StreamSession*>(opaque);
        if (s->arret.load())
            return 1;
        const int64_t e = s->echeance.load();
        return e > 0 && maintenantMs() > e ? 1 : 0;
    }

    void executer();
    // Worker: writes what it can of converti from fait on into the ring, after what waits in
    // reste; frames made at a rate that is no longer the session's (tauxConverti) are made again
    // at the new one first, and the worker's conversion follows it.
    void verser(std::vector<float>& converti, size_t& fait, int& tauxConverti, FrameConverter& conversion);
    // Interface thread, while no callback reads the ring: what the ring holds, made again at
    // nouveau Hz, stays where it was in the stream, and the worker makes its next frames so.
    void suivreTaux(int nouveau);
    bool ouvrirEntree(const QString& adresse, AVIOContext*& io, QByteArray& debut, bool& liste);
    void lireTags(AVFormatContext* fmt, int piste);
};

namespace {

// Interleaved stereo frames at de Hz made again at a Hz.
std::vector<float> reechantillonner(const float* frames, size_t nombre, int de, int a)
{
    std::vector<float> sortie;
    if (nombre == 0 || de <= 0 || a <= 0)
        return sortie;
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    FrameConverter conversion(false);
    conversion.setInput(stereo, de, AV_SAMPLE_FMT_FLT);
    AVFrame* trame = av_frame_alloc();
    if (trame && conversion.setOutput(2, a)) {
        trame->format = AV_SAMPLE_FMT_FLT;
        trame->sample_rate = de;
        av_channel_layout_copy(&trame->ch_layout, &stereo);
        trame->nb_samples = static_cast<int>(nombre);
        // Read only: the frame borrows the frames, and owns no buffer to free.
        trame->data[0] = reinterpret_cast<uint8_t*>(const_cast<float*>(frames));
        trame->linesize[0] = static_cast<int>(nombre * 2 * sizeof(float));
        trame->extended_data = trame->data;
        conversion.convert(trame, sortie);
        conversion.convert(nullptr, sortie);
        trame->data[0] = nullptr;
    }
    av_frame_free(&trame);
    av_channel_layout_uninit(&stereo);
    // The resampler's filter may overshoot a little around frames at full scale.
    ramenerAPleineEchelle(sortie.data(), sortie.size());
    return sortie;
}

AVDictionary* optionsReseau()
{
    AVDictionary* o = nullptr;
    av_dict_set(&o, "protocol_whitelist", "http,https,tcp,tls", 0);
    av_dict_set_int(&o, "max_redirects", kMaxRedirects, 0);
    av_dict_set_int(&o, "rw_timeout", static_cast<int64_t>(g_readMs.load()) * 1000, 0);
    av_dict_set_int(&o, "timeout", static_cast<int64_t>(g_connectMs.load()) * 1000, 0);
    av_dict_set(&o, "icy", "1", 0);
    av_dict_set(&o, "reconnect", "0", 0);
    av_dict_set(&o, "tls_verify", "1", 0);
    {
        std::lock_guard<std::mutex> lock(g_caMutex);
        if (!g_caFile.isEmpty()) {
            av_dict_set(&o, "ca_file", g_caFile.constData(), 0);
            return o;
        }
    }
    static const char* const kMagasins[] = {"/etc/ssl/certs/ca-certificates.crt",
                                            "/etc/pki/tls/certs/ca-bundle.crt"};
    for (const char* f : kMagasins) {
        if (QFile::exists(QString::fromLatin1(f))) {
            av_dict_set(&o, "ca_file", f, 0);
            break;
        }
    }
    return o;
}

QString optionTexte(void* objet, const char* nom)
{
    uint8_t* valeur = nullptr;
    if (!objet || av_opt_get(objet, nom, AV_OPT_SEARCH_CHILDREN, &valeur) < 0 || !valeur)
        return QString();
    const QByteArray octets(reinterpret_cast<const char*>(valeur));
    av_free(valeur);
    return TextFile::decode(octets);
}

bool schemeHttp(const QString& adresse)
{
    const QString a = adresse.trimmed().toLower();
    return a.startsWith(QStringLiteral("http://")) || a.startsWith(QStringLiteral("https://"));
}

// The first http(s) entry of an M3U or PLS text, empty when there is none.
QString premiereEntree(const QString& texte)
{
    for (const QString& ligne : TextFile::splitLines(texte)) {
        QString l = ligne.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')) || l.startsWith(QLatin1Char('[')))
            continue;
        // PLS: "File1=http://..."; other PLS keys hold no address.
        const qsizetype egal = l.indexOf(QLatin1Char('='));
        if (egal > 0 && l.left(4).compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0)
            l = l.mid(egal + 1).trimmed();
        if (schemeHttp(l))
            return l;
    }
    return QString();
}

bool ressembleAListe(const QByteArray& debut, const QString& type)
{
    static const char* const kTypes[] = {"audio/x-mpegurl", "audio/mpegurl",       "application/x-mpegurl",
                                         "audio/x-scpls",   "application/pls+xml", "audio/scpls"};
    const QString t = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    for (const char* k : kTypes)
        if (t == QLatin1String(k))
            return true;
    QByteArray tete = debut.left(64).trimmed();
    if (tete.startsWith("\xEF\xBB\xBF"))
        tete = tete.mid(3);
    const QByteArray bas = tete.toLower();
    return bas.startsWith("[playlist]") || bas.startsWith("#extm3u") || bas.startsWith("http://") ||
           bas.startsWith("https://");
}

// Serves the bytes read to recognise the answer, then the rest of the connection.
struct LectureChainee {
    AVIOContext* io = nullptr;
    QByteArray debut;
    qsizetype lu = 0;

    static int lire(void* opaque, uint8_t* buf, int taille)
    {
        auto* l = static_cast<LectureChainee*>(opaque);
        if (l->lu < l->debut.size()) {
            const int n = static_cast<int>(std::min<qsizetype>(taille, l->debut.size() - l->lu));
            std::copy_n(l->debut.constData() + l->lu, n, buf);
            l->lu += n;
            return n;
        }
        const int n = avio_read_partial(l->io, buf, taille);
        if (n == 0)
            return AVERROR_EOF;
        return n;
    }
};

QStringList dictionnaire(const AVDictionary* d)
{
    QStringList tags;
    const AVDictionaryEntry* e = nullptr;
    while (tags.size() < kTagsMax && (e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX)))
        tags << TexteBorne::couper(TextFile::decode(QByteArray(e->key)) + QLatin1Char('=') +
                                   TextFile::decode(QByteArray(e->value)));
    return tags;
}

}  // namespace

bool StreamSession::ouvrirEntree(const QString& adresse, AVIOContext*& io, QByteArray& debut, bool& liste)
{
    AVIOInterruptCB icb{&StreamSession::interrompre, this};
    AVDictionary* o = optionsReseau();
    echeance = maintenantMs() + g_connectMs.load();
    const QByteArray a = adresse.toUtf8();
    const int r = avio_open2(&io, a.constData(), AVIO_FLAG_READ, &icb, &o);
    av_dict_free(&o);
    if (r < 0) {
        io = nullptr;
        return false;
    }
    debut.resize(kProbeBytes);
    int n = 0;
    while (n < 16) {
        const int k = avio_read_partial(io, reinterpret_cast<uint8_t*>(debut.data()) + n, kProbeBytes - n);
        if (k <= 0)
            break;
        n += k;
    }
    debut.resize(n);
    liste = ressembleAListe(debut, optionTexte(io, "mime_type"));
    return n > 0;
}

void StreamSession::lireTags(AVFormatContext* fmt, int piste)
{
    QStringList conteneur = dictionnaire(fmt->metadata);
    QStringList pisteTags = piste >= 0 ? dictionnaire(fmt->streams[piste]->metadata) : QStringList();
    // The track's own tags first: those of an Ogg stream change with each part of a chain, while
    // the container keeps what it read at the start.
    const auto champ = [&](const char* cle) {
        const AVDictionaryEntry* e =
            piste >= 0 ? av_dict_get(fmt->streams[piste]->metadata, cle, nullptr, 0) : nullptr;
        if (!e)
            e = av_dict_get(fmt->metadata, cle, nullptr, 0);
        return e ? TexteBorne::couper(TextFile::decode(QByteArray(e->value))) : QString();
    };
    std::lock_guard<std::mutex> lock(mutex);
    tagsConteneur = conteneur;
    tagsPiste = pisteTags;
    artiste = champ("artist");
    titre = champ("title");
}

void StreamSession::verser(std::vector<float>& converti,
                           size_t& fait,
                           int& tauxConverti,
                           FrameConverter& conversion)
{
    std::lock_guard<std::mutex> lock(versement);
    const int voulu = rate.load();
    if (tauxConverti != voulu) {
        std::vector<float> tenu(converti.begin() + static_cast<std::ptrdiff_t>(fait), converti.end());
        // What the resampler still holds was made for the former rate too.
        conversion.convert(nullptr, tenu);
        converti = reechantillonner(tenu.data(), tenu.size() / 2, tauxConverti, voulu);
        fait = 0;
        conversion.setOutput(2, voulu);
        tauxConverti = voulu;
    }
    if (!reste.empty()) {
        const size_t n = ring.write(reste.data(), reste.size());
        reste.erase(reste.begin(), reste.begin() + static_cast<std::ptrdiff_t>(n));
        if (!reste.empty())
            return;
    }
    fait += ring.write(converti.data() + fait, converti.size() - fait);
}

void StreamSession::suivreTaux(int nouveau)
{
    std::lock_guard<std::mutex> lock(versement);
    const int ancien = rate.load();
    if (nouveau <= 0 || nouveau == ancien)
        return;
    std::vector<float> tenu(ring.readable());
    for (size_t i = 0; i < tenu.size(); ++i)
        tenu[i] = ring.peek(i);
    ring.consume(tenu.size());
    tenu.insert(tenu.end(), reste.begin(), reste.end());
    reste = reechantillonner(tenu.data(), tenu.size() / 2, ancien, nouveau);
    rate = nouveau;
    const size_t n = ring.write(reste.data(), reste.size());
    reste.erase(reste.begin(), reste.begin() + static_cast<std::ptrdiff_t>(n));
}

void StreamSession::executer()
{
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = nullptr;
    AVIOContext* chaine = nullptr;
    AVCodecContext* codec = nullptr;
    // Stereo at the device rate; a stream may change its layout, rate or sample format on the way.
    FrameConverter conversion(false);
    AVPacket* paquet = av_packet_alloc();
    AVFrame* trame = av_frame_alloc();
    LectureChainee lecture;
    bool charge = false;
    std::vector<float> converti;
    int tauxConverti = 0;  // the rate converti was made at

    const auto nettoyer = [&] {
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
        if (chaine) {
            av_freep(&chaine->buffer);
            avio_context_free(&chaine);
        }
        if (io)
            avio_closep(&io);
        av_frame_free(&trame);
        av_packet_free(&paquet);
    };

    poster(Connexion);
    QByteArray debut;
    bool liste = false;
    bool ok = ouvrirEntree(url, io, debut, liste);
    if (ok && liste) {
        // The whole playlist, 64 KB at most, then its first http(s) entry (one level only).
        QByteArray texte = debut;
        QByteArray morceau(4096, '\0');
        while (texte.size() <= kPlaylistMaxBytes) {
            const int k = avio_read(io, reinterpret_cast<uint8_t*>(morceau.data()), morceau.size());
            if (k <= 0)
                break;
            texte.append(morceau.constData(), k);
        }
        avio_closep(&io);
        const QString entree =
            texte.size() > kPlaylistMaxBytes ? QString() : premiereEntree(TextFile::decode(texte));
        poster(DepuisListe, entree.isEmpty() ? 0 : 1, entree);
        ok = !entree.isEmpty() && !arret.load() && ouvrirEntree(entree, io, debut, liste);
    }
    // A stop that came while the first bytes were read ends the session here: the reading opened
    // nothing of the stream yet.
    ok = ok && !arret.load();
    int piste = -1;
    if (ok) {
        lecture.io = io;
        lecture.debut = debut;
        auto* tampon = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
        chaine =
            avio_alloc_context(tampon, kIoBufferBytes, 0, &lecture, &LectureChainee::lire, nullptr, nullptr);
        fmt = avformat_alloc_context();
        fmt->pb = chaine;
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        fmt->interrupt_callback = {&StreamSession::interrompre, this};
        fmt->probesize = 64 * 1024;
        fmt->max_analyze_duration = 500000;
        AVDictionary* o = nullptr;
        av_dict_set(&o, "protocol_whitelist", "http,https,tcp,tls", 0);
        ok = avformat_open_input(&fmt, nullptr, nullptr, &o) >= 0;
        av_dict_free(&o);
        if (!ok)
            fmt = nullptr;  // freed by the failed open
        ok = ok && avformat_find_stream_info(fmt, nullptr) >= 0;
        if (ok) {
            piste = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            ok = piste >= 0;
        }
        if (ok) {
            const AVCodecParameters* par = fmt->streams[piste]->codecpar;
            const AVCodec* dec = avcodec_find_decoder(par->codec_id);
            codec = dec ? avcodec_alloc_context3(dec) : nullptr;
            ok = codec && avcodec_parameters_to_context(codec, par) >= 0 &&
                 avcodec_open2(codec, dec, nullptr) >= 0;
        }
        if (ok) {
            AVChannelLayout entree{};
            if (codec->ch_layout.nb_channels > 0)
                av_channel_layout_copy(&entree, &codec->ch_layout);
            else
                av_channel_layout_default(&entree, 2);
            conversion.setInput(entree, codec->sample_rate, codec->sample_fmt);
            av_channel_layout_uninit(&entree);
            tauxConverti = rate.load();
            ok = conversion.setOutput(2, tauxConverti);
        }
    }
    echeance = 0;
    if (ok) {
        std::lock_guard<std::mutex> lock(mutex);
        entetes.clear();
        for (const QString& l : TextFile::splitLines(optionTexte(io, "icy_metadata_headers")))
            if (!l.trimmed().isEmpty() && entetes.size() < kTagsMax)
                entetes << TexteBorne::couper(l.trimmed());
    }
    if (ok) {
        fmt->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
        fmt->streams[piste]->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
        lireTags(fmt, piste);
        poster(Tampon, 0);
    }
    QString dernierIcy;
    int dernierPourcent = -1;
    while (ok && !arret.load()) {
        const int r = av_read_frame(fmt, paquet);
        if (r < 0)
            break;
        const QString paquetIcy = optionTexte(io, "icy_metadata_packet");
        bool nouveauxTags = false;
        if (!paquetIcy.isEmpty() && paquetIcy != dernierIcy) {
            dernierIcy = paquetIcy;
            std::lock_guard<std::mutex> lock(mutex);
            icy = paquetIcy;
            nouveauxTags = true;
        }
        // New tags come on the container, or on the track: each part of a chained Ogg stream
        // brings its own comments (artist, title) on its track.
        AVStream* flux = fmt->streams[piste];
        if ((fmt->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) ||
            (flux->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED)) {
            fmt->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
            flux->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
            lireTags(fmt, piste);
            nouveauxTags = true;
        }
        if (nouveauxTags && charge)
            poster(Tags);
        if (paquet->stream_index == piste && avcodec_send_packet(codec, paquet) >= 0) {
            while (avcodec_receive_frame(codec, trame) >= 0) {
                converti.clear();
                if (conversion.convert(trame, converti) < 0) {
                    av_frame_unref(trame);
                    continue;
                }
                // A damaged stream's samples stop here, before the ring the callback reads.
                ramenerAPleineEchelle(converti.data(), converti.size());
                size_t fait = 0;
                while (fait < converti.size() && !arret.load()) {
                    verser(converti, fait, tauxConverti, conversion);
                    if (fait < converti.size()) {
                        if (!charge)
                            break;  // a full ring before playing: loaded, and the rest waits
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
                if (!charge) {
                    const int frames = static_cast<int>(ring.readable() / 2);
                    const int pourcent = std::min(100, frames * 100 / kPrebufferFrames);
                    if (pourcent / 25 != dernierPourcent / 25) {
                        dernierPourcent = pourcent;
                        poster(Pourcentage, pourcent);
                    }
                    if (frames >= kPrebufferFrames) {
                        charge = true;
                        poster(Tampon, 1);
                        poster(Charge, 1);
                        poster(Tags);
                    }
                }
                // What did not fit before loading is written now that the ring is read.
                while (fait < converti.size() && !arret.load()) {
                    verser(converti, fait, tauxConverti, conversion);
                    if (fait < converti.size())
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                av_frame_unref(trame);
            }
        }
        av_packet_unref(paquet);
    }
    // A short stream that ended before its buffer filled still plays.
    if (ok && !charge && !arret.load() && ring.readable() > 0) {
        charge = true;
        poster(Tampon, 1);
        poster(Charge, 1);
        poster(Tags);
    }
    nettoyer();
    if (arret.load()) {
        termine = true;
        return;
    }
    if (!charge) {
        poster(Charge, 0);
        termine = true;
        return;
    }
    poster(Complet);
    // The connection is closed; the end is told once what was buffered has been played.
    for (;;) {
        converti.clear();
        size_t fait = 0;
        verser(converti, fait, tauxConverti, conversion);
        if (arret.load() || ring.readable() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!arret.load())
        poster(Fini);
    termine = true;
}

}  // namespace player

using player::StreamSession;

Amp3djStream::Amp3djStream(QObject* parent) : QObject(parent)
{
    vu_.setInterval(50);
    connect(&vu_, &QTimer::timeout, this, &Amp3djStream::tickVu);
    player::AudioEngine::instance().addClient(this);
}

Amp3djStream::~Amp3djStream()
{
    fermer();
    recolter(true);
    player::AudioEngine::instance().removeClient(this);
}

void Amp3djStream::SetTimeouts(int32_t nConnectMs, int32_t nReadMs)
{
    player::g_connectMs = std::max(nConnectMs, 1);
    player::g_readMs = std::max(nReadMs, 1);
}

void Amp3djStream::SetTrustedCertificates(const QString& sCaFile)
{
    std::lock_guard<std::mutex> lock(player::g_caMutex);
    player::g_caFile = QFile::encodeName(sCaFile);
}

int32_t Amp3djStream::InitDJSystem(int16_t nPlayers, quintptr, int32_t nDevice0, int32_t, int32_t, int32_t)
{
    if (nPlayers != 1)
        return -1;
    if (nDevice0 < 0 || nDevice0 >= player::AudioEngine::instance().deviceCount())
        return -22;
    fermer();
    device_ = nDevice0;
    initialised_ = true;
    status_ = NoStream;
    return 1;
}

int32_t Amp3djStream::StreamOutputDeviceSet(int16_t nPlayer, int16_t nDevice)
{
    if (!bonLecteur(nPlayer))
        return -1;
    if (nDevice < 0 || nDevice >= player::AudioEngine::instance().deviceCount())
        return -22;
    if (nDevice == device_)
        return 0;
    const bool attache = mixer_ != nullptr;
    detacher();
    const int ancienne = session_ ? session_->rate.load() : 0;
    device_ = nDevice;
    if (!attache)
        return 0;
    player::DeviceMixer* m = player::AudioEngine::instance().mixer(device_);
    if (m && session_ && m->rate() != ancienne) {
        // The buffered sound is at the old device's rate: the stream opens again at the new one.
        const bool jouait = status_ == Playing;
        fermer();
        status_ = Stopped;
        if (jouait)
            ouvrir(true);
        return 0;
    }
    if (!attacher())
        return -22;
    joue_ = status_ == Playing ? 1 : 0;
    return 0;
}

int32_t Amp3djStream::OpenURL(int16_t nPlayer, const QString& sUrl)
{
    if (!bonLecteur(nPlayer))
        return -1;
    fermer();
    status_ = NoStream;
    url_ = sUrl.trimmed();
    urlLu_ = url_;
    ouvrir(false);
    return 0;
}

void Amp3djStream::ouvrir(bool lectureAuChargement)
{
    lectureAuChargement_ = lectureAuChargement;
    recolter(false);
    auto s = std::make_shared<StreamSession>();
    s->numero = ++numero_;
    s->url = url_;
    player::DeviceMixer* m = player::AudioEngine::instance().mixer(device_);
    s->rate = m ? m->rate() : 48000;
    s->owner = this;
    session_ = s;
    if (!player::schemeHttp(url_) || !m) {
        // Only http and https streams are read; nothing else may reach FFmpeg.
        s->termine = true;
        s->poster(player::Charge, 0);
        return;
    }
    s->thread = std::thread([s] { s->executer(); });
}

void Amp3djStream::fermer()
{
    detacher();
    if (!session_)
        return;
    {
        std::lock_guard<std::mutex> lock(session_->mutex);
        session_->owner = nullptr;
    }
    session_->arret = true;
    anciennes_.push_back(std::move(session_));
    session_.reset();
}

void Amp3djStream::recolter(bool attendre)
{
    for (auto it = anciennes_.begin(); it != anciennes_.end();) {
        auto& s = *it;
        if (attendre || s->termine.load()) {
            if (s->thread.joinable())
                s->thread.join();
            it = anciennes_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Amp3djStream::attacher()
{
    if (mixer_)
        return true;
    if (!session_)
        return false;
    player::DeviceMixer* m = player::AudioEngine::instance().mixer(device_);
    if (!m)
        return false;
    lue_ = session_.get();
    if (!m->attachSource(this)) {
        lue_ = nullptr;
        return false;
    }
    mixer_ = m;
    return true;
}

void Amp3djStream::detacher()
{
    joue_ = 0;
    if (mixer_) {
        mixer_->detachSource(this);
        mixer_ = nullptr;
    }
    lue_ = nullptr;
}

void Amp3djStream::backendStopping()
{
    detacher();
}

void Amp3djStream::mixerRatesChanged()
{
    player::DeviceMixer* m = mixer_ ? mixer_ : player::AudioEngine::instance().openMixer(device_);
    if (!m || !session_ || session_->arret.load() || m->rate() == session_->rate.load())
        return;
    // What the stream buffered is made again at the device's new rate, on the same connection: the
    // broadcast goes on where it was, at its pitch. No callback reads the ring meanwhile.
    player::DeviceMixer* attache = mixer_;
    if (attache)
        attache->detachSource(this);
    session_->suivreTaux(m->rate());
    if (attache)
        attache->attachSource(this);
}

int32_t Amp3djStream::PlaySound(int16_t nPlayer)
{
    if (!bonLecteur(nPlayer))
        return -1;
    if (status_ == Playing)
        return 0;
    if (status_ == NoStream)
        return -20;
    if (status_ == Stopped && (!session_ || session_->arret.load())) {
        // The connection was closed by the stop: the stream is opened again.
        ouvrir(true);
        return 0;
    }
    if (!attacher())
        return -22;
    status_ = Playing;
    joue_ = 1;
    return 0;
}

int32_t Amp3djStream::PauseSound(int16_t nPlayer)
{
    if (!bonLecteur(nPlayer))
        return -1;
    if (status_ != Playing)
        return status_ == Paused ? 0 : -20;
    joue_ = 0;
    status_ = Paused;
    return 0;
}

int32_t Amp3djStream::ResumeSound(int16_t nPlayer)
{
    if (!bonLecteur(nPlayer))
        return -1;
    if (status_ != Paused)
        return status_ == Playing ? 0 : -20;
    status_ = Playing;
    joue_ = 1;
    return 0;
}

int32_t Amp3djStream::StopSound(int16_t nPlayer)
{
    if (!bonLecteur(nPlayer))
        return -1;
    const bool avaitFlux = session_ != nullptr;
    fermer();
    lectureAuChargement_ = false;
    if (status_ == NoStream && !avaitFlux)
        return -20;
    status_ = url_.isEmpty() ? NoStream : Stopped;
    QMetaObject::invokeMethod(
        this, [this] { emit SoundStopped(0); }, Qt::QueuedConnection);
    return 0;
}

int32_t Amp3djStream::GetPlayerStatus(int16_t nPlayer)
{
    return bonLecteur(nPlayer) ? status_ : -1;
}

int32_t Amp3djStream::ReadSoundInfo(int16_t nPlayer)
{
    if (!bonLecteur(nPlayer))
        return -1;
    for (auto& t : tags_)
        t.clear();
    artiste_.clear();
    titre_.clear();
    if (!session_)
        return -20;
    std::lock_guard<std::mutex> lock(session_->mutex);
    tags_[0] = session_->entetes;
    if (!session_->icy.isEmpty())
        tags_[1] << session_->icy;
    tags_[2] = session_->tagsConteneur;
    tags_[3] = session_->tagsPiste;
    artiste_ = session_->artiste;
    titre_ = session_->titre;
    return 0;
}

int32_t Amp3djStream::StreamTagsCount(int16_t nPlayer, int16_t nKind)
{
    if (!bonLecteur(nPlayer) || nKind < IcyHeaders || nKind > TrackTags)
        return 0;
    return static_cast<int32_t>(tags_[nKind - IcyHeaders].size());
}

QString Amp3djStream::StreamTagGet(int16_t nPlayer, int16_t nKind, int32_t nIndex)
{
    if (!bonLecteur(nPlayer) || nKind < IcyHeaders || nKind > TrackTags)
        return QString();
    const QStringList& t = tags_[nKind - IcyHeaders];
    return nIndex >= 0 && nIndex < t.size() ? t[nIndex] : QString();
}

QString Amp3djStream::TagFieldGet(int16_t nPlayer, int16_t nField)
{
    if (!bonLecteur(nPlayer))
        return QString();
    return nField == FieldArtist ? artiste_ : nField == FieldTitle ? titre_ : QString();
}

int32_t Amp3djStream::StreamVolumeSet(int16_t nPlayer, float fVolume, int32_t nScale)
{
    if (!bonLecteur(nPlayer))
        return -1;
    float g = 0.0f;
    if (nScale == 1)
        g = fVolume <= -100.0f ? 0.0f : std::pow(10.0f, std::min(fVolume, 0.0f) / 20.0f);
    else
        g = std::clamp(fVolume, 0.0f, 100.0f) / 100.0f;
    gain_ = g;
    return 0;
}

int32_t Amp3djStream::VUMeterStart(int16_t nPlayer, int32_t)
{
    if (!bonLecteur(nPlayer))
        return -1;
    vu_.start();
    return 0;
}

void Amp3djStream::tickVu()
{
    if (status_ != Playing) {
        // A sound that stopped, ended or failed leaves the meters at zero rather than at its
        // last level.
        crete_[0] = 0.0f;
        crete_[1] = 0.0f;
        if (!vuAZero_) {
            vuAZero_ = true;
            emit VUMeterValueChange(0, 0, 0);
        }
        return;
    }
    const auto pc = [](float v) {
        return static_cast<int32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 32767.0f));
    };
    const int32_t gauche = pc(crete_[0].exchange(0.0f));
    const int32_t droite = pc(crete_[1].exchange(0.0f));
    vuAZero_ = gauche == 0 && droite == 0;
    emit VUMeterValueChange(0, gauche, droite);
}

void Amp3djStream::mixInto(float* out, int frames, int channels, int rate)
{
    if (!joue_.load(std::memory_order_acquire))
        return;
    StreamSession* s = lue_.load(std::memory_order_acquire);
    // Frames made for another rate wait, silent, until they are made again at the device's.
    if (!s || channels < 1 || rate != s->rate.load(std::memory_order_acquire))
        return;
    const float g = gain_.load(std::memory_order_relaxed);
    const int n = std::min(frames, static_cast<int>(s->ring.readable() / 2));
    float pics[2] = {0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
        const float l = s->ring.peek(static_cast<size_t>(i) * 2) * g;
        const float r = s->ring.peek(static_cast<size_t>(i) * 2 + 1) * g;
        pics[0] = std::max(pics[0], std::fabs(l));
        pics[1] = std::max(pics[1], std::fabs(r));
        if (channels == 1) {
            out[i] += 0.5f * (l + r);
        } else {
            out[static_cast<size_t>(i) * channels] += l;
            out[static_cast<size_t>(i) * channels + 1] += r;
        }
    }
    s->ring.consume(static_cast<size_t>(n) * 2);
    for (int c = 0; c < 2; ++c)
        if (pics[c] > crete_[c].load(std::memory_order_relaxed))
            crete_[c].store(pics[c], std::memory_order_relaxed);
}

void Amp3djStream::surEvenement(uint64_t nSession, int nQuoi, int32_t nValeur, const QString& sTexte)
{
    if (!session_ || session_->numero != nSession)
        return;  // a stream stopped or replaced since
    switch (nQuoi) {
        case player::Connexion:
            emit StreamConnecting(0);
            break;
        case player::Pourcentage:
            emit DownloadPercentage(0, static_cast<int16_t>(nValeur));
            break;
        case player::Tampon:
            emit DownloadBuffering(0, static_cast<int16_t>(nValeur));
            break;
        case player::DepuisListe:
            if (nValeur == 1)
                urlLu_ = sTexte;
            emit StreamLoadedFromInetPlaylist(0, nValeur, sTexte);
            break;
        case player::Charge:
            if (nValeur == 1) {
                status_ = Stopped;
                attacher();
                if (lectureAuChargement_) {
                    lectureAuChargement_ = false;
                    PlaySound(0);
                }
            } else {
                fermer();
                status_ = NoStream;
            }
            emit StreamLoaded(0, nValeur);
            break;
        case player::Tags:
            emit MetaTagChanged(0);
            break;
        case player::Complet:
            emit DownloadComplete(0);
            break;
        case player::Fini:
            fermer();
            status_ = Stopped;
            emit SoundStopped(0);
            break;
        default:
            break;
    }
}
